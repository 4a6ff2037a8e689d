// Build-time tool: checks the translation tables under texts/data and turns them into C++ arrays.
//
//   texts_gen [--count N] --check ENGLISH [TABLE ...]
//   texts_gen [--count N] --out FILE.cpp ENGLISH [TABLE ...]
//
// Each table is a UTF-8 file of lines "id<TAB>text" (ids 0..N-1, each once, in order; '#' starts a comment line).
// In a text, \\ is a backslash, \n a line feed, \r a carriage return and \t a tab; any other backslash is an error.
// A table is accepted only when it has every id with a non-empty text and each text has the same printf conversions,
// in the same order, as the English text of that id. --out writes the tables in the order given (English first),
// each as N texts, the end marker "END_OF_STRING_TABLE" and a null entry.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultCount = 3770;

struct Table {
    std::string path;
    std::string name;  // file name without folder and extension
    std::vector<std::u32string> texts;
};

struct Failure {
    std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw Failure{where + ": " + what}; }

std::u32string decodeUtf8(const std::string& s, const std::string& where) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int more;
        if (c < 0x80) {
            cp = c;
            more = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            more = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            more = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            more = 3;
        } else {
            fail(where, "invalid UTF-8");
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= s.size()) fail(where, "truncated UTF-8");
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) fail(where, "invalid UTF-8");
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail(where, "invalid UTF-8");
        out.push_back(cp);
        i += more + 1;
    }
    return out;
}

std::u32string unescape(const std::u32string& raw, const std::string& where) {
    std::u32string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        char32_t c = raw[i];
        if (c < 0x20 || c == 0x7F) fail(where, "control character in text (use \\n, \\r or \\t)");
        if (c != U'\\') {
            out.push_back(c);
            continue;
        }
        if (i + 1 == raw.size()) fail(where, "lone backslash at end of text");
        switch (raw[++i]) {
            case U'\\':
                out.push_back(U'\\');
                break;
            case U'n':
                out.push_back(U'\n');
                break;
            case U'r':
                out.push_back(U'\r');
                break;
            case U't':
                out.push_back(U'\t');
                break;
            default:
                fail(where, "unknown escape (a backslash is written \\\\)");
        }
    }
    return out;
}

std::string toUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The conversions of a framework-flavour format, each as written: %[flags][width][.precision][size]type.
// "%%" is a literal percent sign and no conversion.
std::vector<std::string> conversions(const std::u32string& text, const std::string& where) {
    auto isDigit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != U'%') {
            ++i;
            continue;
        }
        size_t start = i++;
        if (i < text.size() && text[i] == U'%') {
            ++i;
            continue;
        }
        while (i < text.size() && std::u32string_view(U"-+ #0").find(text[i]) != std::u32string_view::npos) ++i;
        if (i < text.size() && text[i] == U'*') {
            ++i;
        } else {
            while (i < text.size() && isDigit(text[i])) ++i;
        }
        if (i < text.size() && text[i] == U'.') {
            ++i;
            if (i < text.size() && text[i] == U'*') {
                ++i;
            } else {
                while (i < text.size() && isDigit(text[i])) ++i;
            }
        }
        static const char32_t* const kSizes[] = {U"I64", U"I32", U"ll", U"hh", U"l", U"h", U"L", U"I", U"w"};
        for (const char32_t* size : kSizes) {
            std::u32string_view sv(size);
            if (text.compare(i, sv.size(), sv) == 0) {
                i += sv.size();
                break;
            }
        }
        if (i >= text.size() ||
            std::u32string_view(U"diouxXeEfgGaAcCsSpn").find(text[i]) == std::u32string_view::npos) {
            fail(where, "malformed printf conversion \"" + toUtf8(text.substr(start, i + 1 - start)) +
                            "\" (a percent sign is written %%)");
        }
        ++i;
        out.push_back(toUtf8(text.substr(start, i - start)));
    }
    return out;
}

Table readTable(const std::string& path, int count) {
    Table table;
    table.path = path;
    size_t slash = path.find_last_of('/');
    table.name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    table.name = table.name.substr(0, table.name.find('.'));
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, "cannot open");
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string where = path + ":" + std::to_string(lineNo);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) fail(where, "expected \"id<TAB>text\"");
        std::string idText = line.substr(0, tab);
        if (idText.find_first_not_of("0123456789") != std::string::npos || idText.size() > 6) {
            fail(where, "bad text id \"" + idText + "\"");
        }
        int id = std::atoi(idText.c_str());
        if (id != static_cast<int>(table.texts.size())) {
            fail(where, "text id " + idText + " out of order (expected " + std::to_string(table.texts.size()) + ")");
        }
        if (id >= count) fail(where, "text id " + idText + " beyond the last id " + std::to_string(count - 1));
        std::u32string text = unescape(decodeUtf8(line.substr(tab + 1), where), where);
        if (text.empty()) fail(where, "text " + idText + " is empty");
        table.texts.push_back(std::move(text));
    }
    if (static_cast<int>(table.texts.size()) != count) {
        fail(path, "incomplete: " + std::to_string(table.texts.size()) + " of " + std::to_string(count) + " texts");
    }
    return table;
}

void checkAgainst(const Table& english, const Table& table) {
    for (size_t id = 0; id < english.texts.size(); ++id) {
        std::string where = table.path + ": text " + std::to_string(id);
        std::vector<std::string> want = conversions(english.texts[id], english.path + ": text " + std::to_string(id));
        std::vector<std::string> got = conversions(table.texts[id], where);
        if (want != got) {
            auto join = [](const std::vector<std::string>& v) {
                std::string s;
                for (const auto& c : v) s += (s.empty() ? "" : " ") + c;
                return s.empty() ? std::string("(none)") : s;
            };
            fail(where, "printf conversions " + join(got) + " differ from the English " + join(want));
        }
    }
}

void appendLiteral(std::string& out, const std::u32string& text) {
    out += "u\"";
    char buf[16];
    for (char32_t c : text) {
        if (c == U'"' || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == U'\n') {
            out += "\\n";
        } else if (c == U'\r') {
            out += "\\r";
        } else if (c == U'\t') {
            out += "\\t";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c < 0x10000) {
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        } else {
            std::snprintf(buf, sizeof buf, "\\U%08X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    out += '"';
}

// Each table is one array of its texts, each ended by a null, and the start of every text in it: data without
// pointers, which the loader need not relocate when a program starts. The pointer tables are made on first use.
std::string generate(const std::vector<Table>& tables, int count) {
    std::string out;
    out += "// Generated by texts_gen from texts/data; do not edit.\n";
    out += "#include <cstdint>\n\n#include \"texts/TextTables.h\"\n\nnamespace Zorv {\nnamespace {\n\n";
    for (const Table& table : tables) {
        out += "const char16_t k" + table.name + "Texts[] =\n";
        std::string starts;
        uint32_t at = 0;
        auto add = [&](const std::u32string& text) {
            starts += (starts.empty() ? "" : ", ") + std::to_string(at);
            for (char32_t c : text) at += c >= 0x10000 ? 2 : 1;
            ++at;  // the null
            out += "    ";
            appendLiteral(out, text);
            out.insert(out.size() - 1, "\\0");  // "\0" last in its literal: no digit can follow it
            out += "\n";
        };
        for (const auto& text : table.texts) add(text);
        add(U"END_OF_STRING_TABLE");
        out += "    ;\n";
        out += "const uint32_t k" + table.name + "Starts[" + std::to_string(count + 1) + "] = {" + starts + "};\n\n";
    }
    out += "}  // namespace\n\nstatic_assert(kTextTableCount == " + std::to_string(tables.size()) +
           ", \"texts/data does not hold every table\");\n";
    out += "static_assert(kTextCount == " + std::to_string(count) + ");\n\n";
    out += "const TextTableSource kTextTableSources[" + std::to_string(tables.size()) + "] = {";
    for (size_t i = 0; i < tables.size(); ++i)
        out += std::string(i ? ", " : "") + "{k" + tables[i].name + "Texts, k" + tables[i].name + "Starts}";
    out += "};\n\n}  // namespace Zorv\n";
    return out;
}

int usage() {
    std::cerr << "usage: texts_gen [--count N] (--check | --out FILE.cpp) ENGLISH [TABLE ...]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int count = kDefaultCount;
    std::string outPath;
    bool check = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--count" && i + 1 < argc) {
            count = std::atoi(argv[++i]);
            if (count <= 0) return usage();
        } else if (arg == "--out" && i + 1 < argc) {
            outPath = argv[++i];
        } else if (arg == "--check") {
            check = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.empty() || check == !outPath.empty()) return usage();
    try {
        std::vector<Table> tables;
        for (const auto& path : paths) tables.push_back(readTable(path, count));
        for (const Table& table : tables) checkAgainst(tables[0], table);
        if (check) return 0;
        std::string text = generate(tables, count);
        std::string tmp = outPath + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out.flush()) {
                std::cerr << "texts_gen: cannot write " << tmp << "\n";
                return 1;
            }
        }
        if (std::rename(tmp.c_str(), outPath.c_str()) != 0) {
            std::cerr << "texts_gen: cannot write " << outPath << "\n";
            return 1;
        }
    } catch (const Failure& f) {
        std::cerr << "texts_gen: " << f.message << "\n";
        return 1;
    }
    return 0;
}
