/*
 * Paints rectangles, ellipses, text and images onto one X drawable at a time, chosen with
 * setTarget. Shapes and the underline go through the core graphics context gc_, text through an
 * XftDraw bound to the same target, and images are blended with XRender. Fonts are opened on first
 * use and kept until the painter is destroyed: fonts_ by pixel height and weight, fallbacks_ by
 * those plus the character, with failed lookups stored as null so fontconfig is asked once per
 * character. text does nothing before setTarget; the shape and image calls draw on target_
 * directly.
 */
#include "platform/ui/frontend/XftPainter.h"

#include <X11/extensions/Xrender.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/frontend/XLibrary.h"

namespace vantu::ui {

namespace {

// Joins a high surrogate followed by a low surrogate into one code point; an unpaired surrogate
// passes through as its own value. Example: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600.
std::u32string toUtf32(std::u16string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out += c;
    }
    return out;
}

}  // namespace

// The one graphics context is made against the root window, so targets drawn on with it must share
// the root's screen and depth.
XftPainter::XftPainter(Display* display)
    : display_(display),
      screen_(DefaultScreen(display)),
      visual_(DefaultVisual(display, screen_)),
      colormap_(DefaultColormap(display, screen_)),
      gc_(xlib().XCreateGC(display, RootWindow(display, screen_), 0, nullptr)) {}

XftPainter::~XftPainter() {
    if (draw_) xlib().XftDrawDestroy(draw_);
    // Fallback entries can be null for characters no font had, hence the checks before closing.
    for (auto& [key, font] : fallbacks_)
        if (font) xlib().XftFontClose(display_, font);
    for (auto& [key, font] : fonts_)
        if (font) xlib().XftFontClose(display_, font);
    xlib().XFreeGC(display_, gc_);
}

void XftPainter::setTarget(Drawable drawable) {
    // The same drawable keeps its XftDraw; a new one replaces the old, so only one XftDraw exists
    // at a time.
    if (drawable == target_) return;
    if (draw_) xlib().XftDrawDestroy(draw_);
    target_ = drawable;
    draw_ = xlib().XftDrawCreate(display_, drawable, visual_, colormap_);
}

// Example: RGB(0x12, 0x34, 0x56) packs to 0x123456.
unsigned long XftPainter::pixel(COLORREF colour) {
    // TrueColor visuals of depth 24 (Xvfb, every desktop): the pixel is 0xRRGGBB.
    return (static_cast<unsigned long>(GetRValue(colour)) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

void XftPainter::fill(const RECT& r, COLORREF colour) {
    // Right and bottom are exclusive: (0,0)-(10,5) fills 10 by 5 pixels; empty or inverted
    // rectangles draw nothing.
    if (r.right <= r.left || r.bottom <= r.top) return;
    xlib().XSetForeground(display_, gc_, pixel(colour));
    xlib().XFillRectangle(display_, target_, gc_, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                          static_cast<unsigned>(r.bottom - r.top));
}

void XftPainter::frame(const RECT& r, COLORREF colour) {
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    xlib().XSetForeground(display_, gc_, pixel(colour));
    // XDrawRectangle outlines width+1 by height+1 pixels, so one is taken off to keep the outline
    // inside the exclusive edges: (0,0)-(10,5) draws columns 0 to 9 and rows 0 to 4.
    xlib().XDrawRectangle(display_, target_, gc_, r.left, r.top, static_cast<unsigned>(r.right - r.left - 1),
                          static_cast<unsigned>(r.bottom - r.top - 1));
}

void XftPainter::ellipse(const RECT& r, COLORREF colour, bool filled) {
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    xlib().XSetForeground(display_, gc_, pixel(colour));
    auto w = static_cast<unsigned>(r.right - r.left), h = static_cast<unsigned>(r.bottom - r.top);
    // Angles are in 64ths of a degree, so 360 * 64 is a full circle; the outline loses one pixel
    // for the same reason as frame, the fill keeps the full size.
    if (filled)
        xlib().XFillArc(display_, target_, gc_, r.left, r.top, w, h, 0, 360 * 64);
    else
        xlib().XDrawArc(display_, target_, gc_, r.left, r.top, w - 1, h - 1, 0, 360 * 64);
}

// Opens Liberation Sans at the requested height and weight on first use and caches the result,
// including a null from a failed open, so that open is not retried.
XftFont* XftPainter::primary(const PaintFont& font) {
    auto key = std::make_tuple(font.pixelHeight, font.bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    XftFont* f = xlib().XftFontOpen(display_, screen_, XFT_FAMILY, XftTypeString, "Liberation Sans", XFT_PIXEL_SIZE,
                                    XftTypeDouble, static_cast<double>(font.pixelHeight), XFT_WEIGHT, XftTypeInteger,
                                    font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, nullptr);
    fonts_[key] = f;
    return f;
}

// Returns the primary font when it has the glyph or is null; otherwise a cached or newly matched
// fallback, or the primary again when no fallback covers ch. Callers get null only when the
// primary is null.
XftFont* XftPainter::fontFor(const PaintFont& font, char32_t ch) {
    XftFont* f = primary(font);
    if (!f || xlib().XftCharExists(display_, f, ch)) return f;
    auto key = std::make_tuple(font.pixelHeight, font.bold, ch);
    auto it = fallbacks_.find(key);
    if (it != fallbacks_.end()) return it->second ? it->second : f;
    // Whatever font fontconfig finds that has the character (CJK and Hangul fonts for those scripts).
    FcCharSet* set = xlib().FcCharSetCreate();
    xlib().FcCharSetAddChar(set, ch);
    FcPattern* pattern = xlib().FcPatternCreate();
    xlib().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Liberation Sans"));
    xlib().FcPatternAddDouble(pattern, FC_PIXEL_SIZE, font.pixelHeight);
    xlib().FcPatternAddInteger(pattern, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // The charset asks fontconfig for coverage of ch, while family, size and weight keep the
    // fallback close to the primary's look.
    xlib().FcPatternAddCharSet(pattern, FC_CHARSET, set);
    FcResult result;
    FcPattern* match = xlib().XftFontMatch(display_, screen_, pattern, &result);
    // The pattern and charset serve only the match, so they are freed before the font is opened
    // from it.
    xlib().FcPatternDestroy(pattern);
    xlib().FcCharSetDestroy(set);
    XftFont* fb = match ? xlib().XftFontOpenPattern(display_, match) : nullptr;
    // A match is returned even when no font covers ch, so the glyph is checked again; a font that
    // lacks it is closed and cached as null.
    if (fb && !xlib().XftCharExists(display_, fb, ch)) {
        xlib().XftFontClose(display_, fb);
        fb = nullptr;
    }
    fallbacks_[key] = fb;
    return fb ? fb : f;
}

int XftPainter::lineHeight(const PaintFont& font) {
    XftFont* f = primary(font);
    // Without a primary font, the requested pixel height is returned.
    return f ? f->ascent + f->descent : font.pixelHeight;
}

// Adds each character's advance in the font fontFor picks for it, skipping CR, LF and characters
// with no font, as text() does.
int XftPainter::measure(std::u16string_view text, const PaintFont& font) {
    int width = 0;
    for (char32_t c : toUtf32(text)) {
        if (c == U'\r' || c == U'\n') continue;
        XftFont* f = fontFor(font, c);
        if (!f) continue;
        FcChar32 ch = c;
        XGlyphInfo info;
        xlib().XftTextExtents32(display_, f, &ch, 1, &info);
        width += info.xOff;
    }
    return width;
}

void XftPainter::text(int x, int y, std::u16string_view text, const PaintFont& font, COLORREF colour,
                      const RECT& clip) {
    // Nothing is drawn before setTarget or into an empty clip rectangle.
    if (!draw_ || clip.right <= clip.left || clip.bottom <= clip.top) return;
    // The clip is narrowed to X's 16-bit rectangle fields and set on the XftDraw for this call
    // only.
    XRectangle r{static_cast<short>(clip.left), static_cast<short>(clip.top),
                 static_cast<unsigned short>(clip.right - clip.left),
                 static_cast<unsigned short>(clip.bottom - clip.top)};
    xlib().XftDrawSetClipRectangles(draw_, 0, 0, &r, 1);
    XftColor c;
    // Multiplying each 8-bit channel by 257 spreads it over 16 bits: 0xFF becomes 0xFFFF, 0x80
    // becomes 0x8080; alpha is opaque.
    XRenderColor rc{static_cast<unsigned short>(GetRValue(colour) * 257),
                    static_cast<unsigned short>(GetGValue(colour) * 257),
                    static_cast<unsigned short>(GetBValue(colour) * 257), 0xFFFF};
    xlib().XftColorAllocValue(display_, visual_, colormap_, &rc, &c);
    XftFont* base = primary(font);
    // y is the top of the line; every run, fallback ones included, is drawn on the primary font's
    // baseline at y + ascent, so mixed scripts line up.
    int ascent = base ? base->ascent : font.pixelHeight;
    int pen = x;
    std::u32string run;
    XftFont* runFont = nullptr;
    // Draws the pending run in one call and moves the pen by its advance; with a null font nothing
    // is drawn and the pen stays put.
    auto flush = [&] {
        if (run.empty() || !runFont) return;
        std::vector<FcChar32> chars(run.begin(), run.end());
        xlib().XftDrawString32(draw_, &c, runFont, pen, y + ascent, chars.data(), static_cast<int>(chars.size()));
        XGlyphInfo info;
        xlib().XftTextExtents32(display_, runFont, chars.data(), static_cast<int>(chars.size()), &info);
        pen += info.xOff;
        run.clear();
    };
    // Consecutive characters that fontFor gives the same font form one run, so Latin followed by
    // Hangul ends one draw call and starts the next.
    for (char32_t ch : toUtf32(text)) {
        if (ch == U'\r' || ch == U'\n') continue;
        XftFont* f = fontFor(font, ch);
        if (f != runFont) {
            flush();
            runFont = f;
        }
        run += ch;
    }
    flush();
    if (font.underline) {
        xlib().XSetForeground(display_, gc_, pixel(colour));
        // The underline lies one pixel below the baseline, from x to the pen, cut at the clip's
        // right edge because gc_ has no clip set.
        xlib().XDrawLine(display_, target_, gc_, x, y + ascent + 1, std::min<int>(pen, clip.right), y + ascent + 1);
    }
    // Freeing the colour and dropping the clip lets later calls start unclipped.
    xlib().XftColorFree(display_, visual_, colormap_, &c);
    xlib().XftDrawSetClip(draw_, nullptr);
}

void XftPainter::image(const RECT& rect, const vantu::skin::PngImage& img) {
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0 || img.width == 0 || img.height == 0) return;
    // Nearest-neighbour scaling to the rectangle, premultiplied for XRender's "over".
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int yy = 0; yy < h; ++yy) {
        // Integer division picks the source pixel: a 4-pixel-wide image drawn 8 wide reads columns
        // 0,0,1,1,2,2,3,3.
        size_t sy = static_cast<size_t>(yy) * img.height / static_cast<size_t>(h);
        for (int xx = 0; xx < w; ++xx) {
            size_t sx = static_cast<size_t>(xx) * img.width / static_cast<size_t>(w);
            const uint8_t* p = &img.rgba[(sy * img.width + sx) * 4];
            uint32_t a = p[3];
            // Example: red at alpha 128 stores r = 255 * 128 / 255 = 128.
            uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
            pixels[static_cast<size_t>(yy) * static_cast<size_t>(w) + static_cast<size_t>(xx)] =
                (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // The source needs the ARGB32 format and the destination the target visual's format; without
    // either nothing is drawn.
    XRenderPictFormat* argb = xlib().XRenderFindStandardFormat(display_, PictStandardARGB32);
    XRenderPictFormat* dest = xlib().XRenderFindVisualFormat(display_, visual_);
    if (!argb || !dest) return;
    // A 32-bit pixmap receives the scaled pixels from the vector, which must outlive XPutImage.
    Pixmap pm = xlib().XCreatePixmap(display_, target_, static_cast<unsigned>(w), static_cast<unsigned>(h), 32);
    GC gc = xlib().XCreateGC(display_, pm, 0, nullptr);
    XImage* xi = xlib().XCreateImage(display_, nullptr, 32, ZPixmap, 0, reinterpret_cast<char*>(pixels.data()),
                                     static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4);
    xlib().XPutImage(display_, pm, gc, xi, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    xi->data = nullptr;  // owned by the vector
    XDestroyImage(xi);
    Picture src = xlib().XRenderCreatePicture(display_, pm, argb, 0, nullptr);
    Picture dst = xlib().XRenderCreatePicture(display_, target_, dest, 0, nullptr);
    // Blends with Over at the rectangle's corner, then frees the pictures, context and pixmap.
    xlib().XRenderComposite(display_, PictOpOver, src, 0, dst, 0, 0, 0, 0, rect.left, rect.top,
                            static_cast<unsigned>(w), static_cast<unsigned>(h));
    xlib().XRenderFreePicture(display_, dst);
    xlib().XRenderFreePicture(display_, src);
    xlib().XFreeGC(display_, gc);
    xlib().XFreePixmap(display_, pm);
}

}  // namespace vantu::ui
