#pragma once
// The fixed text metric of the headless and terminal front ends, so that layouts computed from measured text are
// the same on every machine. For a font whose LOGFONT height is h (either sign; 0 means 11):
//   character advance  a = (|h| + 1) / 2, plus 1 for weights of 600 and more;
//   East Asian wide and full-width characters advance 2a; control characters and combining marks advance 0;
//   line height        l = |h| + (|h| + 7) / 8.
// A single line of n narrow characters therefore measures n*a x l pixels. Dialog base units are (a, l) of the
// dialog font: x pixels = dialog units * a / 4, y pixels = dialog units * l / 8.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinGdi.h"

namespace vantu::ui {

struct FontMetric {
    int advance;
    int lineHeight;
};

FontMetric fontMetric(const LOGFONTW& font);
int charAdvance(const FontMetric& metric, char32_t ch);
bool isWideChar(char32_t ch);
// Width of the text on one line (line feeds and carriage returns measure 0).
int textWidth(const LOGFONTW& font, std::u16string_view text);
// Character cells a text takes on a terminal (wide characters take two).
int cellWidth(std::u16string_view text);
// Where the piece of a paragraph that begins at i ends: the least a line break keeps together, a word with the
// blanks after it or one East Asian wide character (such text breaks between any two), either with the closing
// punctuation that follows it.
size_t wrapPieceEnd(std::u16string_view paragraph, size_t i);
// The text broken into lines at line feeds (a carriage return before a line feed is dropped) and, when width > 0,
// at blanks so that each line fits the width where a word allows it.
std::vector<std::u16string> wrapText(const LOGFONTW& font, std::u16string_view text, int width);
LOGFONTW defaultFont();

}  // namespace vantu::ui
