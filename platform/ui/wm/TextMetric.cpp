/*
 * Measures and wraps UTF-16 text with a fixed synthetic metric instead of real fonts. fontMetric
 * turns a LOGFONT into an advance and a line height. charAdvance, textWidth and cellWidth decode
 * code points and weight each one as zero-width, narrow or wide. wrapText splits text at line
 * feeds, and only when a paragraph is too wide does it rebuild lines from the pieces that
 * wrapPieceEnd cuts. Closing punctuation is kept off the start of a line.
 */
#include "platform/ui/wm/TextMetric.h"

#include <cstdlib>

namespace vantu::ui {

namespace {

// Decodes the next code point of UTF-16 text; unpaired surrogates stand for themselves.
char32_t nextCodePoint(std::u16string_view text, size_t& i) {
    // The index advances past one unit, or past two when a high surrogate is followed by a low
    // one.
    char32_t c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000) {
        // For example, the pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    }
    return c;
}

// Covers C0 controls (which includes CR and LF), DEL, the combining diacritical marks block, the
// zero-width and direction marks from 200B to 200F, and the byte order mark.
bool isZeroWidth(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x300 && c < 0x370) || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF;
}

// Closing punctuation, full-width and narrow (as East Asian text mixes them), and prolonged sound marks, which never
// begin a line.
bool noBreakBefore(char16_t c) {
    static constexpr std::u16string_view kClosing =
        u"\u3001\u3002\uFF0C\uFF0E\u30FB\uFF1A\uFF1B\uFF1F\uFF01\u300D\u300F"
        u"\uFF09\u3015\uFF3D\uFF5D\u3009\u300B\u30FC\u2026\u3011"
        u":;,.!?)]}";
    return kClosing.find(c) != std::u16string_view::npos;
}

}  // namespace

// Implements the formula from the header. The default lfHeight of -11 gives h = 11, an advance of
// 12 / 2 = 6 and a line height of 11 + 18 / 8 = 13. At weight 700 the advance becomes 7.
FontMetric fontMetric(const LOGFONTW& font) {
    int h = std::abs(static_cast<int>(font.lfHeight));
    if (h == 0) h = 11;
    FontMetric m;
    m.advance = (h + 1) / 2 + (font.lfWeight >= 600 ? 1 : 0);
    m.lineHeight = h + (h + 7) / 8;
    return m;
}

// Takes whole code points, so supplementary ranges such as 20000 to 3FFFD count only after
// nextCodePoint has joined a surrogate pair.
bool isWideChar(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

int charAdvance(const FontMetric& metric, char32_t c) {
    if (isZeroWidth(c)) return 0;
    return isWideChar(c) ? 2 * metric.advance : metric.advance;
}

// Works in pixels. With advance 6, "ab" plus one wide character measures 6 + 6 + 12 = 24.
int textWidth(const LOGFONTW& font, std::u16string_view text) {
    FontMetric m = fontMetric(font);
    int w = 0;
    for (size_t i = 0; i < text.size();) w += charAdvance(m, nextCodePoint(text, i));
    return w;
}

// Independent of any font: it counts 1 per narrow code point, 2 per wide one and 0 per zero-width
// one.
int cellWidth(std::u16string_view text) {
    int w = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t c = nextCodePoint(text, i);
        if (!isZeroWidth(c)) w += isWideChar(c) ? 2 : 1;
    }
    return w;
}

// Each line feed always yields a line of its own, so an empty text or a trailing line feed adds
// one empty line.
std::vector<std::u16string> wrapText(const LOGFONTW& font, std::u16string_view text, int width) {
    std::vector<std::u16string> lines;
    auto trimmed = [](std::u16string line) {
        while (!line.empty() && line.back() == u' ') line.pop_back();
        return line;
    };
    size_t start = 0;
    while (true) {
        size_t lf = text.find(u'\n', start);
        std::u16string_view para =
            text.substr(start, lf == std::u16string_view::npos ? std::u16string_view::npos : lf - start);
        if (!para.empty() && para.back() == u'\r') para.remove_suffix(1);
        // A paragraph that fits, or any paragraph when width <= 0, is kept whole and is not
        // trimmed.
        if (width <= 0 || textWidth(font, para) <= width) {
            lines.emplace_back(para);
        } else {
            std::u16string line;
            size_t i = 0;
            while (i < para.size()) {
                const size_t j = wrapPieceEnd(para, i);
                std::u16string piece(para.substr(i, j - i));
                // A piece always joins an empty line even when it is wider than width on its own,
                // so an overlong word stands alone rather than being split. Trailing blanks are
                // ignored when fitting. For example, with advance 6 and width 60, "hello world
                // foo" becomes "hello" and "world foo", because "hello world" measures 66.
                if (!line.empty() && textWidth(font, trimmed(line + piece)) > width) {
                    lines.push_back(trimmed(line));
                    line = piece;
                } else {
                    line += piece;
                }
                i = j;
            }
            lines.push_back(trimmed(line));
        }
        if (lf == std::u16string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

// Looks at single UTF-16 units. If i is at the end, j stays equal to i.
size_t wrapPieceEnd(std::u16string_view paragraph, size_t i) {
    size_t j = i;
    // A wide unit is its own piece. Any other run extends to the next blank or wide unit, and the
    // piece then takes in the blanks and closing marks that follow it. A wide character followed
    // by U+3002 therefore makes one two-unit piece, because the trailing loop checks for closing
    // marks before anything else.
    if (i < paragraph.size() && isWideChar(paragraph[i])) {
        j = i + 1;
    } else {
        while (j < paragraph.size() && paragraph[j] != u' ' && !isWideChar(paragraph[j])) ++j;
    }
    while (j < paragraph.size() && (paragraph[j] == u' ' || noBreakBefore(paragraph[j]))) ++j;
    return j;
}

LOGFONTW defaultFont() {
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfWeight = 400;
    const char16_t face[] = u"MS Shell Dlg";
    // The copy includes the terminating null, because sizeof counts it.
    for (size_t i = 0; i < sizeof(face) / sizeof(face[0]); ++i) lf.lfFaceName[i] = face[i];
    return lf;
}

}  // namespace vantu::ui
