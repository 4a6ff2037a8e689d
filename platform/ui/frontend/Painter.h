#pragma once
// What the graphical front end draws with: fills, frames, text, images and text measurement on one surface, so
// another renderer can replace the X11 one.

#include <string_view>

#include "platform/image/PngImage.h"
#include "platform/win/WinGdi.h"

namespace vantu::ui {

struct PaintFont {
    int pixelHeight = 11;  // character height in pixels (a LOGFONT's negative height)
    bool bold = false;
    bool underline = false;
};

class Painter {
public:
    virtual ~Painter() = default;
    virtual void fill(const RECT& rect, COLORREF colour) = 0;
    // A one-pixel frame just inside the rectangle.
    virtual void frame(const RECT& rect, COLORREF colour) = 0;
    // The ellipse that fits the rectangle: filled, or its one-pixel outline.
    virtual void ellipse(const RECT& rect, COLORREF colour, bool filled) = 0;
    // One line of text with its top-left corner at (x, y), clipped to `clip`.
    virtual void text(int x, int y, std::u16string_view text, const PaintFont& font, COLORREF colour,
                      const RECT& clip) = 0;
    // The image scaled to the rectangle, blended by its alpha.
    virtual void image(const RECT& rect, const vantu::skin::PngImage& image) = 0;
    virtual int measure(std::u16string_view text, const PaintFont& font) = 0;
    virtual int lineHeight(const PaintFont& font) = 0;
};

}  // namespace vantu::ui
