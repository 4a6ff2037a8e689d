/*
 * Converts dialogs between three forms: the packed binary template (a header followed by
 * DWORD-aligned item records), the DialogTemplate and TemplateItem structures, and a line-based
 * text description. Reader walks a byte buffer with a failure flag that, once set, stays set, so
 * any short read turns into a failed parse. Writer appends the same encoding, padding with zeros.
 * Control class names map to numeric type codes through one table used in both directions. The
 * text parser splits each line into tokens, resolves style names and numbers into flag words, and
 * fills the same structures the binary writer consumes.
 */
#include "platform/ui/wm/DialogTemplate.h"

#include <cstring>
#include <map>

#include "platform/ui/wm/WindowManager.h"
#include "platform/win/CommCtrl.h"

namespace vantu::ui {

namespace {

// Indexed by type code minus 0x80, so the order fixes every code: BUTTON is 0x80, COMBOBOX 0x85,
// and ComboBoxEx32, the 19th entry, 0x92. classOfTypeCode and typeCodeOfClass both depend on this
// order.
const char16_t* const kTypeNames[] = {u"BUTTON",
                                      u"EDIT",
                                      u"STATIC",
                                      u"LISTBOX",
                                      u"SCROLLBAR",
                                      u"COMBOBOX",
                                      u"msctls_updown32",
                                      u"msctls_progress32",
                                      u"msctls_trackbar32",
                                      u"msctls_hotkey32",
                                      u"SysListView32",
                                      u"SysTreeView32",
                                      u"SysTabControl32",
                                      u"SysAnimate32",
                                      u"RICHEDIT",
                                      u"SysDateTimePick32",
                                      u"SysMonthCal32",
                                      u"SysIPAddress32",
                                      u"ComboBoxEx32"};

// Bounds-checked cursor over a byte buffer. After the first failed read, ok() stays false and
// every later read does nothing, so callers can chain reads and check once at the end.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    size_t offset() const { return pos_; }
    // Rounds the position up to a multiple of n, counted from the start of the buffer rather than
    // from a memory address. With n 4, position 5 becomes 8 and 8 stays 8.
    void alignTo(size_t n) { pos_ = (pos_ + n - 1) / n * n; }
    bool bytes(void* out, size_t n) {
        // Compares pos_ with size_ - n only once n <= size_ is known, so the subtraction cannot
        // wrap. A failed read copies nothing and marks the reader failed.
        if (!ok_ || n > size_ || pos_ > size_ - n) return ok_ = false;
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    // Returns 0 when the read fails; string() and nameOrOrdinal() check ok_ before treating a 0 as
    // a terminator.
    WORD word() {
        WORD w = 0;
        bytes(&w, 2);
        return w;
    }
    // Reads 16-bit units up to a 0 unit, which is consumed but not stored. A string longer than
    // 0x10000 units fails the reader instead of growing without limit.
    std::u16string string() {
        std::u16string s;
        while (ok_) {
            WORD c = word();
            if (!ok_ || c == 0) break;
            s += static_cast<char16_t>(c);
            if (s.size() > 0x10000) ok_ = false;
        }
        return s;
    }
    // A name or a number: 0 none, 0xFFFF followed by the number, else a terminated string.
    void nameOrOrdinal(std::u16string& name, WORD& ordinal) {
        // The first unit decides the form. With 0, both outputs stay as the caller set them. The
        // name form appends to name, so callers pass empty strings.
        WORD first = word();
        if (!ok_ || first == 0) return;
        if (first == 0xFFFF) {
            ordinal = word();
            return;
        }
        // The unit already read is the first character of the name, so it goes in front of the
        // rest.
        name += static_cast<char16_t>(first);
        name += string();
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Appends the encoding that Reader consumes, writing each value as its in-memory bytes.
class Writer {
public:
    std::vector<uint8_t> out;
    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void word(WORD w) { bytes(&w, 2); }
    void string(const std::u16string& s) {
        for (char16_t c : s) word(static_cast<WORD>(c));
        word(0);
    }
    // Pads with zero bytes up to a multiple of n, counted from the start of out; this matches
    // Reader::alignTo when the template starts at offset 0.
    void alignTo(size_t n) {
        while (out.size() % n) out.push_back(0);
    }
};

// Maps the style words accepted by the text form to their flag values. The map is built once, on
// first use, as a function-local static.
const std::map<std::string, DWORD>& styleNames() {
    static const std::map<std::string, DWORD> names = {
        {"WS_POPUP", WS_POPUP},
        {"WS_CHILD", WS_CHILD},
        {"WS_VISIBLE", WS_VISIBLE},
        {"WS_DISABLED", WS_DISABLED},
        {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
        {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
        {"WS_CAPTION", WS_CAPTION},
        {"WS_BORDER", WS_BORDER},
        {"WS_DLGFRAME", WS_DLGFRAME},
        {"WS_VSCROLL", WS_VSCROLL},
        {"WS_HSCROLL", WS_HSCROLL},
        {"WS_SYSMENU", WS_SYSMENU},
        {"WS_GROUP", WS_GROUP},
        {"WS_TABSTOP", WS_TABSTOP},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
        {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME},
        {"WS_EX_TOPMOST", WS_EX_TOPMOST},
        {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW},
        {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
        {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
        {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
        {"DS_SETFONT", DS_SETFONT},
        {"DS_MODALFRAME", DS_MODALFRAME},
        {"DS_SETFOREGROUND", DS_SETFOREGROUND},
        {"DS_CENTER", DS_CENTER},
        {"DS_SHELLFONT", DS_SHELLFONT},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON},
        {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
        {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
        {"BS_GROUPBOX", BS_GROUPBOX},
        {"SS_LEFT", SS_LEFT},
        {"SS_CENTER", SS_CENTER},
        {"SS_RIGHT", SS_RIGHT},
        {"SS_ICON", SS_ICON},
        {"SS_BITMAP", SS_BITMAP},
        {"SS_ETCHEDHORZ", SS_ETCHEDHORZ},
        {"SS_CENTERIMAGE", SS_CENTERIMAGE},
        {"SS_NOTIFY", SS_NOTIFY},
        {"ES_LEFT", ES_LEFT},
        {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
        {"ES_READONLY", ES_READONLY},
        {"CBS_DROPDOWN", CBS_DROPDOWN},
        {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
        {"LVS_REPORT", LVS_REPORT},
        {"LVS_SINGLESEL", LVS_SINGLESEL},
        {"ACS_CENTER", ACS_CENTER},
        {"ACS_TRANSPARENT", ACS_TRANSPARENT},
        {"ACS_AUTOPLAY", ACS_AUTOPLAY},
    };
    return names;
}

// Splits on spaces, tabs, carriage returns and '|', so WS_CHILD | WS_TABSTOP gives two tokens. A
// quoted token keeps a leading double quote as a marker and drops the closing quote, so callers
// can tell quoted text, even empty text, from a bare word; the marker alone means empty text.
std::vector<std::string> tokenize(std::string_view line, std::string& error) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '|') {
            ++i;
            continue;
        }
        // '#' starts a comment only in first position; later on a line it stays part of a word, as
        // in a #<resource> control text.
        if (line[i] == '#' && tokens.empty()) break;
        std::string tok;
        if (line[i] == '"') {
            tok = "\"";
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // \n and \r become control characters, any other escaped character is taken
                // literally (so \" gives a quote), and a backslash that ends the line is kept.
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    tok += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    tok += c;
                }
            }
            // The partial token is still pushed; parseDialogText rejects the line because of the
            // error.
            if (!closed) error = "unterminated text";
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '|')
                tok += line[i++];
        }
        tokens.push_back(tok);
    }
    return tokens;
}

// strtol with base 0 accepts decimal, 0x hex and leading-0 octal, and the whole token must be
// consumed: 0x10 gives 16, 010 gives 8, and 12a fails.
bool number(const std::string& tok, long& value) {
    if (tok.empty()) return false;
    char* end = nullptr;
    value = std::strtol(tok.c_str(), &end, 0);
    return end && *end == 0;
}

// ORs each token in [from, to) into style without clearing it first, so callers can seed it
// (control lines start from WS_CHILD). A token that is neither a number nor a known name stops the
// loop with an error naming that token.
bool styleOf(const std::vector<std::string>& tokens, size_t from, size_t to, DWORD& style, std::string& error) {
    for (size_t k = from; k < to; ++k) {
        long v;
        if (number(tokens[k], v)) {
            style |= static_cast<DWORD>(v);
            continue;
        }
        auto it = styleNames().find(tokens[k]);
        if (it == styleNames().end()) {
            error = "unknown style " + tokens[k];
            return false;
        }
        style |= it->second;
    }
    return true;
}

}  // namespace

// Accepts 0x80 through 0x92, one code per table entry; any other code, 0 included, yields an empty
// name.
std::u16string classOfTypeCode(WORD code) {
    if (code < 0x80 || code > 0x92) return {};
    return kTypeNames[code - 0x80];
}

// Exact, case-sensitive match against the table; 0 means the name has no type code.
WORD typeCodeOfClass(std::u16string_view className) {
    for (WORD i = 0; i < sizeof(kTypeNames) / sizeof(kTypeNames[0]); ++i) {
        if (className == kTypeNames[i]) return static_cast<WORD>(0x80 + i);
    }
    return 0;
}

// Reads the header, then the dialog's menu, class, title and optional font, then one record per
// item, each starting on a 4-byte boundary counted from data. Any short read empties the whole
// result instead of returning part of it.
std::optional<DialogTemplate> parseDialogTemplate(const void* data, size_t size) {
    if (!data) return std::nullopt;
    Reader r(static_cast<const uint8_t*>(data), size);
    DLGTEMPLATE head;
    if (!r.bytes(&head, sizeof(head))) return std::nullopt;
    DialogTemplate t;
    t.style = head.style;
    t.exStyle = head.dwExtendedStyle;
    t.x = head.x, t.y = head.y, t.cx = head.cx, t.cy = head.cy;
    // Both fields are read to move past them, but only their name forms are kept in t.
    WORD menuOrdinal = 0, classOrdinal = 0;
    r.nameOrOrdinal(t.menu, menuOrdinal);
    r.nameOrOrdinal(t.className, classOrdinal);
    t.title = r.string();
    if (t.style & DS_SETFONT) {
        t.pointSize = r.word();
        t.face = r.string();
    }
    // Stops early once the reader fails; the check after the loop then rejects the template.
    for (WORD i = 0; i < head.cdit && r.ok(); ++i) {
        r.alignTo(4);
        DLGITEMTEMPLATE it;
        if (!r.bytes(&it, sizeof(it))) break;
        TemplateItem item;
        item.style = it.style;
        item.exStyle = it.dwExtendedStyle;
        item.x = it.x, item.y = it.y, item.cx = it.cx, item.cy = it.cy;
        item.id = it.id;
        r.nameOrOrdinal(item.className, item.classOrdinal);
        // A class given by number takes its name from the table. An unknown number leaves the name
        // empty, with classOrdinal still set.
        if (item.className.empty()) item.className = classOfTypeCode(item.classOrdinal);
        r.nameOrOrdinal(item.title, item.titleOrdinal);
        // This word is the byte count of the creation data that follows; 0 means none.
        WORD extra = r.word();
        if (extra) {
            item.creationData.resize(extra);
            r.bytes(item.creationData.data(), extra);
        }
        t.items.push_back(std::move(item));
    }
    if (!r.ok()) return std::nullopt;
    return t;
}

// Writes header, menu, class, title, optional font and DWORD-aligned items in the order
// parseDialogTemplate reads them. The dialog's menu is never written, and the item count and each
// creation-data size are cut to 16 bits.
std::vector<uint8_t> writeDialogTemplate(const DialogTemplate& t) {
    Writer w;
    DLGTEMPLATE head{t.style, t.exStyle, static_cast<WORD>(t.items.size()), t.x, t.y, t.cx, t.cy};
    w.bytes(&head, sizeof(head));
    w.word(0);  // no menu
    // A class name is written as a string. A dialog class ordinal has no field in DialogTemplate,
    // so none is written.
    if (t.className.empty())
        w.word(0);
    else
        w.string(t.className);
    w.string(t.title);
    if (t.style & DS_SETFONT) {
        w.word(t.pointSize);
        w.string(t.face);
    }
    for (const auto& item : t.items) {
        w.alignTo(4);
        DLGITEMTEMPLATE it{item.style, item.exStyle, item.x, item.y, item.cx, item.cy, item.id};
        w.bytes(&it, sizeof(it));
        // Only codes 0x80 to 0x85 (BUTTON through COMBOBOX) are written as 0xFFFF followed by the
        // code; any other class is written by name. So BUTTON gives FFFF 0080, while
        // SysListView32, code 0x8A, is written as its name.
        WORD code = item.classOrdinal ? item.classOrdinal : typeCodeOfClass(item.className);
        if (code >= 0x80 && code <= 0x85) {
            w.word(0xFFFF);
            w.word(code);
        } else {
            w.string(item.className);
        }
        if (item.titleOrdinal) {
            w.word(0xFFFF);
            w.word(item.titleOrdinal);
        } else {
            w.string(item.title);
        }
        // The size word comes first so the reader knows how many bytes follow.
        w.word(static_cast<WORD>(item.creationData.size()));
        w.bytes(item.creationData.data(), item.creationData.size());
    }
    return w.out;
}

// Parses one statement per line and returns on the first error, giving its 1-based line number. A
// dialog statement is required somewhere in the text. Statements may come in any order, and a
// repeated dialog, style or caption line replaces the earlier one.
std::optional<DialogTemplate> parseDialogText(std::string_view text, std::string& error) {
    DialogTemplate t;
    bool haveDialog = false;
    size_t lineNo = 0;
    size_t start = 0;
    // The npos branch moves start past the end, so a last line without a newline is still read and
    // the loop then stops. Empty text gives one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++lineNo;
        std::string err;
        auto tok = tokenize(line, err);
        // The lambda returns std::nullopt_t, which converts to the function's empty optional.
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return std::nullopt;
        };
        if (!err.empty()) return fail(err);
        if (tok.empty()) continue;
        const std::string& key = tok[0];
        long v[4];
        if (key == "dialog") {
            if (tok.size() != 5) return fail("dialog needs x y cx cy");
            for (int k = 0; k < 4; ++k)
                if (!number(tok[1 + k], v[k])) return fail("bad number " + tok[1 + k]);
            t.x = static_cast<short>(v[0]), t.y = static_cast<short>(v[1]);
            t.cx = static_cast<short>(v[2]), t.cy = static_cast<short>(v[3]);
            haveDialog = true;
        } else if (key == "style" || key == "exstyle") {
            // The style is replaced, not merged. A style line after a font line drops the
            // DS_SETFONT that the font line set, unless the style names it, and the writer then
            // leaves out the font.
            DWORD s = 0;
            if (!styleOf(tok, 1, tok.size(), s, err)) return fail(err);
            (key == "style" ? t.style : t.exStyle) = s;
        } else if (key == "caption") {
            // tok[1] starts with the quote marker from tokenize, which substr(1) strips; a bare
            // word is rejected.
            if (tok.size() != 2 || tok[1].empty() || tok[1][0] != '"') return fail("caption needs a text");
            t.title = fromUtf8(tok[1].substr(1));
        } else if (key == "font") {
            if (tok.size() != 3 || !number(tok[1], v[0]) || tok[2].empty() || tok[2][0] != '"')
                return fail("font needs a point size and a face");
            t.pointSize = static_cast<WORD>(v[0]);
            t.face = fromUtf8(tok[2].substr(1));
            // Setting DS_SETFONT is what makes writeDialogTemplate emit the point size and face.
            t.style |= DS_SETFONT;
        } else if (key == "control") {
            // control <id> <class> "<text>"|#<resource> <x> <y> <cx> <cy> <style...> [ex <exstyle...>]
            if (tok.size() < 8) return fail("control needs id class text x y cx cy");
            TemplateItem item;
            long id;
            if (!number(tok[1], id)) return fail("bad id " + tok[1]);
            item.id = static_cast<WORD>(id);
            item.className = fromUtf8(tok[2]);
            // Quoted text becomes the title and #101 becomes titleOrdinal 101; a lone # or a bare
            // word is rejected.
            if (!tok[3].empty() && tok[3][0] == '"') {
                item.title = fromUtf8(tok[3].substr(1));
            } else if (tok[3].size() > 1 && tok[3][0] == '#' && number(tok[3].substr(1), v[0])) {
                item.titleOrdinal = static_cast<WORD>(v[0]);
            } else {
                return fail("control text must be quoted or #<resource id>");
            }
            for (int k = 0; k < 4; ++k)
                if (!number(tok[4 + k], v[k])) return fail("bad number " + tok[4 + k]);
            item.x = static_cast<short>(v[0]), item.y = static_cast<short>(v[1]);
            item.cx = static_cast<short>(v[2]), item.cy = static_cast<short>(v[3]);
            // The last ex token splits the styles: tokens from index 8 up to it are window styles,
            // and tokens after it are extended styles. With no ex, every token from index 8 on is
            // a window style.
            size_t exAt = tok.size();
            for (size_t k = 8; k < tok.size(); ++k)
                if (tok[k] == "ex") exAt = k;
            // WS_CHILD is always set, so a control line with no style words still gets a child
            // style.
            item.style = WS_CHILD;
            if (!styleOf(tok, 8, exAt, item.style, err)) return fail(err);
            if (exAt < tok.size() && !styleOf(tok, exAt + 1, tok.size(), item.exStyle, err)) return fail(err);
            t.items.push_back(std::move(item));
        } else {
            return fail("unknown statement " + key);
        }
    }
    // Checked only at the end, so control lines may come before the dialog line.
    if (!haveDialog) {
        error = "no dialog statement";
        return std::nullopt;
    }
    return t;
}

}  // namespace vantu::ui
