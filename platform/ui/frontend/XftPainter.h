#pragma once
// The painter on an X11 drawable: Xft text (Liberation Sans for the dialog fonts, fontconfig fallback for the
// characters it lacks, such as CJK and Hangul), core fills and frames, XRender for blended images. Used by the
// front-end thread only.

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <map>
#include <tuple>

#include "platform/ui/frontend/Painter.h"

namespace vantu::ui {

class XftPainter : public Painter {
public:
    explicit XftPainter(Display* display);
    ~XftPainter() override;
    XftPainter(const XftPainter&) = delete;
    XftPainter& operator=(const XftPainter&) = delete;

    // Draws on this drawable (of the default visual) from now on.
    void setTarget(Drawable drawable);

    void fill(const RECT& rect, COLORREF colour) override;
    void frame(const RECT& rect, COLORREF colour) override;
    void ellipse(const RECT& rect, COLORREF colour, bool filled) override;
    void text(int x, int y, std::u16string_view text, const PaintFont& font, COLORREF colour,
              const RECT& clip) override;
    void image(const RECT& rect, const vantu::skin::PngImage& image) override;
    int measure(std::u16string_view text, const PaintFont& font) override;
    int lineHeight(const PaintFont& font) override;

private:
    XftFont* primary(const PaintFont& font);
    XftFont* fontFor(const PaintFont& font, char32_t ch);
    unsigned long pixel(COLORREF colour);

    Display* display_;
    int screen_;
    Visual* visual_;
    Colormap colormap_;
    GC gc_;
    Drawable target_ = 0;
    XftDraw* draw_ = nullptr;
    std::map<std::tuple<int, bool>, XftFont*> fonts_;
    std::map<std::tuple<int, bool, char32_t>, XftFont*> fallbacks_;
};

}  // namespace vantu::ui
