// GDI: fonts, brushes, icons, bitmaps, image lists, device contexts and text drawing with the fixed text metric.

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <variant>
#include <vector>

#include "platform/ui/wm/FrontEnd.h"
#include "platform/ui/wm/GdiObjects.h"
#include "platform/ui/wm/ResourceLoader.h"
#include "platform/ui/wm/TextMetric.h"
#include "platform/ui/wm/WindowManager.h"

namespace {

// A font is only its LOGFONTW; widths and line heights come from the fixed text metric for that
// description.
struct FontObject {
    LOGFONTW lf;
};
// null marks the hollow brush, with which FillRect and FrameRect record nothing.
struct BrushObject {
    COLORREF color;
    bool null;
};
// name is the kind for a system icon (error, question and the like), # plus the resource key for a
// loaded one, or cursor.
struct IconObject {
    std::string name;
};
struct BitmapObject {
    std::string name;
};
// count is the number of images added so far, each bitmap adding as many as its strip holds.
struct ImageListObject {
    int count;
};
// A device context: the window it draws on (null for screen and memory contexts), the selected
// font and brush (null until one is selected) and the text and background state copied into each
// text record.
struct DcObject {
    HWND hwnd;
    HGDIOBJ font;
    HGDIOBJ brush;
    int bkMode;
    COLORREF textColor;
    COLORREF bkColor;
    std::vector<vantu::ui::PaintRecord> records;  // a window's drawing, handed to the front end on release
};
using Object = std::variant<FontObject, BrushObject, IconObject, BitmapObject, ImageListObject, DcObject>;

// Every GDI object lives in objects under a made-up handle; stock marks shared handles that
// DeleteObject keeps, and the three index maps give one handle per stock index, system colour and
// system icon; the mutex is recursive because SelectObject and GetCurrentObject call
// GetStockObject while holding it.
struct Table {
    std::recursive_mutex mu;
    std::map<uintptr_t, Object> objects;
    std::map<uintptr_t, bool> stock;
    // Handles start here and step by 2 and next only grows, so no handle is null or handed out
    // twice.
    uintptr_t next = 0x30010;
    std::map<int, uintptr_t> stockByIndex;
    std::map<int, uintptr_t> sysBrushes;
    std::map<uintptr_t, uintptr_t> systemIcons;

    uintptr_t add(Object o) {
        uintptr_t h = next;
        next += 2;
        objects.emplace(h, std::move(o));
        return h;
    }
    template <class T>
    T* get(const void* handle) {
        auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
        return it == objects.end() ? nullptr : std::get_if<T>(&it->second);
    }
};

Table& table() {
    // Allocated once and never freed, so GDI calls still work while static objects are destroyed.
    static auto* t = new Table();
    return *t;
}

// Window background white, window text black, every other index a light grey.
COLORREF sysColor(int index) {
    switch (index) {
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT:
            return RGB(0, 0, 0);
        default:
            return RGB(240, 240, 240);
    }
}

// The DC's selected font, else the font its window reports through WM_GETFONT, else the default
// font through fontOf; an unknown DC gives the default font, and the table lock is released before
// SendMessageW so it is not held while a window procedure runs.
LOGFONTW dcFont(HDC dc) {
    auto& t = table();
    HWND hwnd = nullptr;
    HGDIOBJ font = nullptr;
    {
        std::lock_guard lk(t.mu);
        DcObject* d = t.get<DcObject>(dc);
        if (!d) return vantu::ui::defaultFont();
        hwnd = d->hwnd;
        font = d->font;
    }
    if (!font && hwnd) font = reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    return vantu::ui::fontOf(static_cast<HFONT>(font));
}

}  // namespace

namespace vantu::ui {

LOGFONTW fontOf(HFONT font) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    FontObject* f = t.get<FontObject>(font);
    return f ? f->lf : defaultFont();
}

// Empty for null, and ? for a handle that is neither an icon nor a bitmap.
std::string imageName(HANDLE image) {
    if (!image) return {};
    auto& t = table();
    std::lock_guard lk(t.mu);
    if (IconObject* i = t.get<IconObject>(image)) return i->name;
    if (BitmapObject* b = t.get<BitmapObject>(image)) return b->name;
    return "?";
}

int imageListCount(HIMAGELIST list) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    ImageListObject* l = t.get<ImageListObject>(list);
    return l ? l->count : 0;
}

// isNull is true both for the hollow brush and for an unknown handle, so an unknown brush draws
// nothing; its colour is then 0.
COLORREF brushColor(HBRUSH brush, bool* isNull) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    BrushObject* b = t.get<BrushObject>(brush);
    if (isNull) *isNull = !b || b->null;
    return b ? b->color : 0;
}

// An ampersand is dropped and the character after it kept, so &Open gives Open and && gives one &;
// an ampersand at the very end is dropped.
std::u16string stripMnemonics(std::u16string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        out += text[i];
    }
    return out;
}

}  // namespace vantu::ui

// Computes number * numerator / denominator in 64 bits, rounding halves away from zero: MulDiv(5,
// 1, 2) gives 3 and MulDiv(-5, 1, 2) gives -3; a zero denominator or a result outside 32 bits
// gives -1.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long p = static_cast<long long>(number) * numerator;
    long long half = (denominator < 0 ? -denominator : denominator) / 2;
    long long r = ((p < 0) != (denominator < 0)) ? (p - (p < 0 ? half : -half)) / denominator
                                                 : (p + (p < 0 ? -half : half)) / denominator;
    if (r > INT32_MAX || r < INT32_MIN) return -1;
    return static_cast<int>(r);
}

// A null window gives a screen context and a handle that is no longer a window gives null; each
// call makes a new context, opaque black on white with nothing selected, which ReleaseDC or
// DeleteDC frees.
HDC GetDC(HWND hwnd) {
    if (hwnd && !IsWindow(hwnd)) return nullptr;
    auto& t = table();
    std::lock_guard lk(t.mu);
    return reinterpret_cast<HDC>(t.add(DcObject{hwnd, nullptr, nullptr, OPAQUE, RGB(0, 0, 0), RGB(255, 255, 255), {}}));
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

// Deleting the context is what hands a window's recorded drawing to the front end.
int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc); }

// Only the driver name DISPLAY, in any case, gives a context, and that is a screen context.
HDC CreateDCW(LPCWSTR driver, LPCWSTR, LPCWSTR, const void*) {
    if (!driver || !vantu::ui::equalsNoCase(driver, u"DISPLAY")) return nullptr;
    return GetDC(nullptr);
}

// Memory contexts are screen contexts with no window, so nothing drawn on them is recorded.
HDC CreateCompatibleDC(HDC) { return GetDC(nullptr); }

BOOL DeleteDC(HDC dc) {
    HWND hwnd = nullptr;
    std::vector<vantu::ui::PaintRecord> records;
    {
        auto& t = table();
        std::lock_guard lk(t.mu);
        DcObject* d = t.get<DcObject>(dc);
        if (!d) return FALSE;
        hwnd = d->hwnd;
        // The records are moved out and the context erased under the lock, and painted is called
        // after the lock is released.
        records.swap(d->records);
        t.objects.erase(reinterpret_cast<uintptr_t>(dc));
    }
    // Contexts without a window, or that recorded nothing, report nothing.
    if (hwnd && !records.empty())
        if (auto fe = vantu::ui::frontEnd()) fe->painted(hwnd, records);
    return TRUE;
}

// A fixed 96 dots per inch and 32 bits per pixel; the resolution is the desktop window's size,
// with 1024 x 768 preset in case GetWindowRect does not fill it.
int GetDeviceCaps(HDC, int index) {
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case HORZRES:
        case VERTRES: {
            RECT screen{0, 0, 1024, 768};
            GetWindowRect(GetDesktopWindow(), &screen);
            return index == HORZRES ? screen.right - screen.left : screen.bottom - screen.top;
        }
        case BITSPIXEL:
            return 32;
        default:
            return 0;
    }
}

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
    if (!logFont) return nullptr;
    auto& t = table();
    std::lock_guard lk(t.mu);
    return reinterpret_cast<HFONT>(t.add(FontObject{*logFont}));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // At most LF_FACESIZE - 1 characters are copied into the zeroed face name, so it stays
    // terminated; a null face leaves it empty.
    for (int i = 0; faceName && faceName[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = faceName[i];
    return CreateFontIndirectW(&lf);
}

// Only fonts and brushes can be selected; anything else, an unknown DC or null gives null and
// changes nothing; when nothing was selected yet, the stock default GUI font or white brush is
// returned as the old object.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    DcObject* d = t.get<DcObject>(dc);
    if (!d || !object) return nullptr;
    if (t.get<FontObject>(object)) {
        HGDIOBJ old = d->font;
        d->font = object;
        return old ? old : GetStockObject(DEFAULT_GUI_FONT);
    }
    if (t.get<BrushObject>(object)) {
        HGDIOBJ old = d->brush;
        d->brush = object;
        return old ? old : GetStockObject(WHITE_BRUSH);
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    uintptr_t h = reinterpret_cast<uintptr_t>(object);
    // Stock handles report success but stay, so others holding the shared handle still find it; an
    // unknown or already deleted handle gives FALSE.
    if (t.stock.count(h)) return TRUE;
    return t.objects.erase(h) ? TRUE : FALSE;
}

// Only fonts answer: with no buffer the size needed is returned, otherwise up to size bytes of the
// LOGFONTW are copied and their count returned; other objects give 0.
int GetObjectW(HGDIOBJ object, int size, void* buffer) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    if (FontObject* f = t.get<FontObject>(object)) {
        if (!buffer) return sizeof(LOGFONTW);
        int n = std::min<int>(size, sizeof(LOGFONTW));
        std::memcpy(buffer, &f->lf, n);
        return n;
    }
    return 0;
}

// Each stock object is made on first use and cached per index: the default GUI font is the default
// font, NULL_BRUSH the hollow brush, and every other index a white brush.
HGDIOBJ GetStockObject(int index) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    auto it = t.stockByIndex.find(index);
    if (it != t.stockByIndex.end()) return reinterpret_cast<HGDIOBJ>(it->second);
    uintptr_t h;
    if (index == DEFAULT_GUI_FONT)
        h = t.add(FontObject{vantu::ui::defaultFont()});
    else if (index == NULL_BRUSH)
        h = t.add(BrushObject{0, true});
    else
        h = t.add(BrushObject{RGB(255, 255, 255), false});
    t.stock[h] = true;
    t.stockByIndex[index] = h;
    return reinterpret_cast<HGDIOBJ>(h);
}

// Answers only for fonts; a DC with no font selected reports the stock default GUI font.
HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    DcObject* d = t.get<DcObject>(dc);
    if (!d || type != OBJ_FONT) return nullptr;
    return d->font ? d->font : GetStockObject(DEFAULT_GUI_FONT);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    return reinterpret_cast<HBRUSH>(t.add(BrushObject{color, false}));
}

// One shared stock brush per colour index, made on first use.
HBRUSH GetSysColorBrush(int index) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    auto it = t.sysBrushes.find(index);
    if (it != t.sysBrushes.end()) return reinterpret_cast<HBRUSH>(it->second);
    uintptr_t h = t.add(BrushObject{sysColor(index), false});
    t.stock[h] = true;
    t.sysBrushes[index] = h;
    return reinterpret_cast<HBRUSH>(h);
}

DWORD GetSysColor(int index) { return sysColor(index); }

int SetBkMode(HDC dc, int mode) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    DcObject* d = t.get<DcObject>(dc);
    if (!d) return 0;
    int old = d->bkMode;
    d->bkMode = mode;
    return old;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    DcObject* d = t.get<DcObject>(dc);
    // 0xFFFFFFFF is the invalid-colour result, returned for an unknown DC.
    if (!d) return 0xFFFFFFFF;
    COLORREF old = d->textColor;
    d->textColor = color;
    return old;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    DcObject* d = t.get<DcObject>(dc);
    if (!d) return 0xFFFFFFFF;
    COLORREF old = d->bkColor;
    d->bkColor = color;
    return old;
}

namespace {

// Records a fill or frame with the brush's colour for a window's context; a hollow or unknown
// brush, or a context without a window, records nothing but still returns 1, while an unknown DC
// or a null rect returns 0.
int recordBrush(HDC dc, const RECT* rect, HBRUSH brush, vantu::ui::PaintRecord::Op op) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    DcObject* d = t.get<DcObject>(dc);
    if (!d || !rect) return 0;
    bool none = false;
    COLORREF colour = vantu::ui::brushColor(brush, &none);
    if (!none && d->hwnd) {
        vantu::ui::PaintRecord r;
        r.op = op;
        r.rect = *rect;
        r.colour = colour;
        d->records.push_back(std::move(r));
    }
    return 1;
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return recordBrush(dc, rect, brush, vantu::ui::PaintRecord::Op::Fill);
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return recordBrush(dc, rect, brush, vantu::ui::PaintRecord::Op::Frame);
}

// Measures the text with the fixed metric, then either only returns its size (DT_CALCRECT) or also
// records it for the window and tells the front end; the return is the text height either way.
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
    if (!text || !rect) return 0;
    HWND hwnd = nullptr;
    {
        auto& t = table();
        std::lock_guard lk(t.mu);
        DcObject* d = t.get<DcObject>(dc);
        if (!d) return 0;
        hwnd = d->hwnd;
    }
    // A negative count means the text runs to its terminating null.
    std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text, static_cast<size_t>(count));
    // Without DT_NOPREFIX the & marks are stripped before measuring and recording, so &Open is
    // measured and shown as Open.
    if ((format & DT_NOPREFIX) == 0) s = vantu::ui::stripMnemonics(s);
    LOGFONTW lf = dcFont(dc);
    vantu::ui::FontMetric metric = vantu::ui::fontMetric(lf);
    int width = 0;
    int height = metric.lineHeight;
    // A single line has its own width; otherwise the text is wrapped at the rectangle's width only
    // with DT_WORDBREAK, the widest line gives the width and the line count the height, so three
    // lines at a line height of 13 give 39.
    if (format & DT_SINGLELINE) {
        width = vantu::ui::textWidth(lf, s);
    } else {
        auto lines = vantu::ui::wrapText(lf, s, (format & DT_WORDBREAK) ? rect->right - rect->left : 0);
        for (auto& l : lines) width = std::max(width, vantu::ui::textWidth(lf, l));
        height = metric.lineHeight * static_cast<int>(lines.size());
    }
    // DT_CALCRECT only moves right and bottom to fit the text and records nothing.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return height;
    }
    {
        // The DC is looked up again because the lock was released while measuring, and it may have
        // been deleted in between.
        auto& t = table();
        std::lock_guard lk(t.mu);
        if (DcObject* d = t.get<DcObject>(dc); d && d->hwnd) {
            vantu::ui::PaintRecord r;
            r.op = vantu::ui::PaintRecord::Op::Text;
            r.rect = *rect;
            r.colour = d->textColor;
            r.text = s;
            r.format = format;
            r.font = lf;
            r.bkMode = d->bkMode;
            r.bkColour = d->bkColor;
            d->records.push_back(std::move(r));
        }
    }
    // textDrawn goes out for every drawn text, also on contexts without a window, where hwnd is
    // null.
    if (auto fe = vantu::ui::frontEnd()) fe->textDrawn(hwnd, s, *rect, format);
    return height;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
    if (!text || !size) return FALSE;
    LOGFONTW lf = dcFont(dc);
    // A negative count is treated as 0 rather than as a null-terminated text; the height is one
    // line.
    std::u16string s(text, static_cast<size_t>(std::max(count, 0)));
    size->cx = vantu::ui::textWidth(lf, s);
    size->cy = vantu::ui::fontMetric(lf).lineHeight;
    return TRUE;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    if (!metrics) return FALSE;
    LOGFONTW lf = dcFont(dc);
    // Ascent is four fifths of the line height and descent the rest, so a line height of 15 gives
    // 12 and 3; the maximum width is twice the average advance.
    auto m = vantu::ui::fontMetric(lf);
    *metrics = TEXTMETRICW{m.lineHeight,  m.lineHeight * 4 / 5, m.lineHeight - m.lineHeight * 4 / 5, 0, 0, m.advance,
                           2 * m.advance, lf.lfWeight};
    return TRUE;
}

// Draws nothing; it only reports whether both the DC and the icon are known.
BOOL DrawIcon(HDC dc, int, int, HICON icon) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    return t.get<DcObject>(dc) && t.get<IconObject>(icon) ? TRUE : FALSE;
}

// A null instance with an integer id maps the known system ids to named kinds, cached as one stock
// handle each, and gives null for other ids; any other name is looked up as an icon resource by
// its number or UTF-8 name and gives a fresh handle named # plus that key on each call.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    if (!name) return nullptr;
    auto& t = table();
    if (instance == nullptr && IS_INTRESOURCE(name)) {
        uintptr_t id = reinterpret_cast<uintptr_t>(name);
        const char* kind = nullptr;
        switch (id) {
            case IDI_APPLICATION_ID:
                kind = "application";
                break;
            case IDI_HAND_ID:
                kind = "error";
                break;
            case IDI_QUESTION_ID:
                kind = "question";
                break;
            case IDI_EXCLAMATION_ID:
                kind = "warning";
                break;
            case IDI_ASTERISK_ID:
                kind = "information";
                break;
            default:
                return nullptr;
        }
        std::lock_guard lk(t.mu);
        auto it = t.systemIcons.find(id);
        if (it != t.systemIcons.end()) return reinterpret_cast<HICON>(it->second);
        uintptr_t h = t.add(IconObject{kind});
        t.stock[h] = true;
        t.systemIcons[id] = h;
        return reinterpret_cast<HICON>(h);
    }
    std::string key =
        IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<uintptr_t>(name)) : vantu::ui::toUtf8(name);
    if (!vantu::ui::findResource("icon", key)) return nullptr;
    std::lock_guard lk(t.mu);
    return reinterpret_cast<HICON>(t.add(IconObject{"#" + key}));
}

// Every call gives a new handle whatever the name; cursors are not stock, so DeleteObject removes
// them.
HCURSOR LoadCursorW(HINSTANCE, LPCWSTR) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    return reinterpret_cast<HCURSOR>(t.add(IconObject{"cursor"}));
}

// Same resource lookup as icons; ImageList_AddMasked cuts the # off the name again to get the
// strip's image count.
HBITMAP LoadBitmapW(HINSTANCE, LPCWSTR name) {
    if (!name) return nullptr;
    std::string key =
        IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<uintptr_t>(name)) : vantu::ui::toUtf8(name);
    if (!vantu::ui::findResource("bitmap", key)) return nullptr;
    auto& t = table();
    std::lock_guard lk(t.mu);
    return reinterpret_cast<HBITMAP>(t.add(BitmapObject{"#" + key}));
}

// Sizes and flags are ignored, and types other than icon and bitmap give null.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int, int, UINT) {
    if (type == IMAGE_ICON) return LoadIconW(instance, name);
    if (type == IMAGE_BITMAP) return LoadBitmapW(instance, name);
    return nullptr;
}

BOOL DestroyIcon(HICON icon) { return DeleteObject(icon); }

// Only a count is kept; the image size must be positive but is not stored.
HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
    if (cx <= 0 || cy <= 0) return nullptr;
    auto& t = table();
    std::lock_guard lk(t.mu);
    return reinterpret_cast<HIMAGELIST>(t.add(ImageListObject{0}));
}

BOOL ImageList_Destroy(HIMAGELIST list) { return DeleteObject(list); }

// Returns the index of the first image added, so a strip of three added to an empty list returns 0
// and the next add returns 3.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF) {
    auto& t = table();
    std::lock_guard lk(t.mu);
    ImageListObject* l = t.get<ImageListObject>(list);
    BitmapObject* b = t.get<BitmapObject>(bitmap);
    if (!l || !b) return -1;
    // A bitmap strip holds square images side by side; the drive strip holds three.
    int index = l->count;
    l->count += vantu::ui::bitmapImageCount(b->name.substr(1));
    return index;
}

int ImageList_GetImageCount(HIMAGELIST list) { return vantu::ui::imageListCount(list); }

// Succeeds only when dwSize matches the structure's size, and sets nothing up.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

void InitCommonControls() {}
