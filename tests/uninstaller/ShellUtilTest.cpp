// Wildcard listing, special folders and the shortcut reader of the uninstaller, on a fresh host per test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/ShellLinkFile.h"
#include "platform/host/Utf.h"
#include "platform/win/ShellFolderApi.h"
#include "platform/win/ShellLinkApi.h"
#include "tests/support/ShellLinkWriter.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"
#include "uninstaller/ShellUtil.h"

namespace {

using vantu::test::shellLinkBytes;
using vantu::test::ShellLinkSpec;

// Each case is checked as the exact whole regex: the pattern is anchored with ^ and $, ? becomes a
// single "." and * becomes ".*", and every other regex metacharacter, the slash and the backslash
// included, gets a backslash in front; escapeRegex at the end does the escaping alone, with no
// anchors and no wildcard translation.
TEST(WildcardToRegex, EscapesEveryRegexCharacterAndTranslatesWildcards) {
    struct Case {
        std::u16string pattern, regex;
    } cases[] = {
        {u"a?b.txt", u"^a.b\\.txt$"},
        {u"*.lnk", u"^.*\\.lnk$"},
        {u"*", u"^.*$"},
        {u"a+b (1).txt", u"^a\\+b \\(1\\)\\.txt$"},
        {u"x{2}.exe", u"^x\\{2\\}\\.exe$"},
        {u"^$|[]/", u"^\\^\\$\\|\\[\\]\\/$"},
        {u"a\\b", u"^a\\\\b$"},
    };
    for (const auto& c : cases) EXPECT_EQ(Zorv::wildcardToRegex(c.pattern), c.regex);
    EXPECT_EQ(Zorv::escapeRegex(u"a.b*"), u"a\\.b\\*");
}

// Nine files and one folder named like a shortcut, all in C:\L, so every pattern has look-alike
// names that must stay out of its result.
class ListFolderTest : public vantu::test::HostTest {
protected:
    void SetUp() override {
        // Decoys: "ab.txt" has no character where ? stands, and "xx.exe" is exactly what x{2}
        // would match if the braces were read as a regex repeat.
        for (const char16_t* name : {u"a1b.txt", u"aXb.txt", u"ab.txt", u"a+b (1).txt", u"aab (1).txt", u"x{2}.exe",
                                     u"xx.exe", u"Link.LNK", u"other.lnk"})
            host.writeFile(std::u16string(u"C:\\L\\") + name, "x");
        host.makeFolder(u"C:\\L\\sub.lnk");
    }

    std::vector<std::u16string> list(const std::u16string& pattern, bool ignoreCase) {
        std::vector<std::u16string> out;
        // The folder is asked for in lower case, yet the results carry the spelling the files were
        // written with; the list is sorted because listing order is not part of the contract.
        EXPECT_TRUE(Zorv::listFolderByPattern(u"c:\\l", pattern, out, ignoreCase));
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ListFolderTest, MatchesWholeNamesLiterallyExceptForWildcards) {
    using L = std::vector<std::u16string>;
    EXPECT_EQ(list(u"a?b.txt", false), (L{u"C:\\L\\a1b.txt", u"C:\\L\\aXb.txt"}));
    EXPECT_EQ(list(u"a+b (1).txt", false), (L{u"C:\\L\\a+b (1).txt"}));
    EXPECT_EQ(list(u"x{2}.exe", false), (L{u"C:\\L\\x{2}.exe"}));
    EXPECT_EQ(list(u"*.lnk", false), (L{u"C:\\L\\other.lnk", u"C:\\L\\sub.lnk"}));
    // Folders are listed too; capitals in the extension only when letter case is ignored.
    EXPECT_EQ(list(u"*.lnk", true), (L{u"C:\\L\\Link.LNK", u"C:\\L\\other.lnk", u"C:\\L\\sub.lnk"}));
    // Ten is the nine files plus the sub.lnk folder.
    EXPECT_EQ(list(u"*", false).size(), 10u);
    EXPECT_TRUE(list(u"*.doc", true).empty());
}

// A missing folder and a path that names a file both give false, and the list is left as it was,
// neither cleared nor extended.
TEST_F(ListFolderTest, MissingFolderIsFalseAndKeepsTheList) {
    std::vector<std::u16string> out{u"kept"};
    EXPECT_FALSE(Zorv::listFolderByPattern(u"C:\\Missing", u"*", out, true));
    EXPECT_FALSE(Zorv::listFolderByPattern(u"C:\\L\\a1b.txt", u"*", out, true));
    EXPECT_EQ(out, std::vector<std::u16string>{u"kept"});
}

class SpecialFolderTest : public vantu::test::HostTest {};

TEST_F(SpecialFolderTest, BothFormsGiveTheHostUsersFolders) {
    // The buffer form fills a caller's MAX_PATH array and returns success; the other form returns
    // the path as a string.
    WCHAR buffer[MAX_PATH] = {};
    ASSERT_TRUE(Zorv::getSpecialFolderPath(nullptr, buffer, CSIDL_PROFILE));
    EXPECT_EQ(std::u16string(buffer), u"C:\\Users\\User");
    EXPECT_EQ(Zorv::getSpecialFolderPath(nullptr, CSIDL_STARTUP),
              u"C:\\Users\\User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
    EXPECT_EQ(Zorv::getSpecialFolderPath(nullptr, CSIDL_COMMON_STARTUP),
              u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
    // An id the host holds no folder for gives an empty string rather than a failure.
    EXPECT_EQ(Zorv::getSpecialFolderPath(nullptr, 0x7F), u"");
    // A host setting under "folders" overrides where the startup folder is, and the string form
    // follows it.
    host.setSetting("folders", "7", "D:\\Moved\\Startup");
    EXPECT_EQ(Zorv::getSpecialFolderPath(nullptr, CSIDL_STARTUP), u"D:\\Moved\\Startup");
}

// ---- shortcuts ----

ShellLinkSpec clientLink() {
    ShellLinkSpec spec;
    // The explicit length of 22 keeps the embedded null bytes, which the C-string constructor
    // would stop at; this length is also what the damage test's offsets count on.
    spec.itemIdList = std::string(
        "\x14\x00\x1f\x50\xe0\x4f\xd0\x20\xea\x3a\x69\x10\xa2\xd8\x08\x00\x2b\x30\x30\x9d"
        "\x00\x00",
        22);
    spec.localBasePath = "C:\\Program Files\\oBRI\\Client\\D4Uzidiv.exe";
    spec.name = u"oBRI client";
    spec.relativePath = u"..\\..\\Program Files\\oBRI\\Client\\D4Uzidiv.exe";
    return spec;
}

class ShortcutTest : public vantu::test::HostTest {
protected:
    // Returns the path it wrote so a case can write and name its file in one expression.
    std::u16string put(const std::u16string& path, const std::string& bytes) {
        host.writeFile(path, bytes);
        return path;
    }
};

TEST_F(ShortcutTest, TargetFromLinkInfoUnicodeFormOrRelativePath) {
    ShellLinkSpec unicode;
    // The narrow base path holds a '?' where the wide form holds the real letter: the expected
    // target shows the Unicode base path is preferred.
    unicode.localBasePath = "C:\\Programme\\?\\x.exe";
    unicode.unicodeBasePath = u"C:\\Programme\\\u00DCber\\x.exe";
    ShellLinkSpec relativeOnly;
    // Resolved against the link's own folder: C:\Links plus ".\..\Tools\a.exe" drops "." and
    // climbs to C:\, giving C:\Tools\a.exe.
    relativeOnly.relativePath = u".\\..\\Tools\\a.exe";
    relativeOnly.unicodeStrings = false;
    ShellLinkSpec nameOnly;
    // With only a name there is no target: S_FALSE and an empty string, not a failure.
    nameOnly.name = u"nothing";

    struct Case {
        const char16_t* path;
        std::string bytes;
        HRESULT result;
        std::u16string target;
    } cases[] = {
        {u"C:\\Links\\client.lnk", shellLinkBytes(clientLink()), S_OK,
         u"C:\\Program Files\\oBRI\\Client\\D4Uzidiv.exe"},
        {u"C:\\Links\\unicode.lnk", shellLinkBytes(unicode), S_OK, u"C:\\Programme\\\u00DCber\\x.exe"},
        {u"C:\\Links\\relative.lnk", shellLinkBytes(relativeOnly), S_OK, u"C:\\Tools\\a.exe"},
        {u"C:\\Links\\name.lnk", shellLinkBytes(nameOnly), S_FALSE, u""},
    };
    for (const auto& c : cases) {
        put(c.path, c.bytes);
        // Pre-set so the check proves the target is overwritten on every result, S_FALSE included.
        std::u16string target = u"stale";
        EXPECT_EQ(Zorv::getShortcutTarget(c.path, target), c.result) << vantu::host::toUtf8(c.path);
        EXPECT_EQ(target, c.target);
        EXPECT_EQ(Zorv::getShortcutTarget(c.path), c.target);
    }
}

// The hand-written fixture: hex digits in groups, '#' starts a comment.
std::string hexFixture(const std::string& relativePath) {
    // A missing file leaves the stream failed, so the loop reads nothing and an empty string comes
    // back.
    std::ifstream in(vantu::test::sourceDir() + "/tests/data/" + relativePath);
    std::string digits, line;
    while (std::getline(in, line)) {
        for (char c : line.substr(0, line.find('#')))
            if (!std::isspace(static_cast<unsigned char>(c))) digits.push_back(c);
    }
    std::string bytes;
    // Digits are taken two at a time; a lone trailing digit is dropped by the i + 1 bound, and a
    // non-hex pair makes std::stoul throw.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST_F(ShortcutTest, HandWrittenLinkReadsItsLocalBasePath) {
    const std::string bytes = hexFixture("shelllink/client.hex");
    // The byte count guards against a fixture edit that drops or adds a group unnoticed.
    ASSERT_EQ(bytes.size(), 165u);
    vantu::host::ShellLinkData link;
    ASSERT_TRUE(vantu::host::parseShellLink(bytes, link));
    // The link holds a relative path too, yet the target comes from its local base path, which
    // wins when both are present.
    EXPECT_EQ(link.relativePath, u"..\\x.exe");
    put(u"C:\\Links\\fixture.lnk", bytes);
    EXPECT_EQ(Zorv::getShortcutTarget(u"C:\\Links\\fixture.lnk"), u"C:\\oBRI\\D4Uzidiv.exe");
}

TEST_F(ShortcutTest, NotALinkOrMissingIsAFailureAndAnEmptyTarget) {
    put(u"C:\\Links\\text.lnk", "[InternetShortcut]\r\nURL=file:///C:/x.exe\r\n");
    // A text file with the .lnk extension, a file that does not exist and a folder all fail, and
    // each clears the stale target.
    for (const char16_t* path : {u"C:\\Links\\text.lnk", u"C:\\Links\\missing.lnk", u"C:\\Links"}) {
        std::u16string target = u"stale";
        EXPECT_TRUE(FAILED(Zorv::getShortcutTarget(path, target)));
        EXPECT_EQ(target, u"");
        EXPECT_EQ(Zorv::getShortcutTarget(path), u"");
    }
}

// Each damage of a good link, as the reader must refuse it.
TEST(ShellLinkFile, DamagedOrTruncatedFilesAreRefused) {
    const std::string good = shellLinkBytes(clientLink());
    vantu::host::ShellLinkData link;
    ASSERT_TRUE(vantu::host::parseShellLink(good, link));
    ASSERT_EQ(link.localPath, u"C:\\Program Files\\oBRI\\Client\\D4Uzidiv.exe");
    ASSERT_EQ(link.relativePath, u"..\\..\\Program Files\\oBRI\\Client\\D4Uzidiv.exe");

    // 0x4C is the shell link header size; the link info starts after the two-byte id list size and
    // its 22 bytes, at 0x4C + 2 + 22 = 0x64.
    const size_t idList = 0x4C;           // id list size (2 bytes) and 22 bytes of list
    const size_t info = idList + 2 + 22;  // link info: size, header size, flags, offsets
    // Copies the good link and overwrites bytes starting at the given offset, so each case differs
    // from it in one field.
    auto patched = [&](size_t at, std::initializer_list<unsigned char> bytes) {
        std::string b = good;
        for (unsigned char v : bytes) b[at++] = static_cast<char>(v);
        return b;
    };
    // Only the low two bytes of the four-byte link info size are read, which is enough for this
    // link.
    const uint32_t infoSize = static_cast<unsigned char>(good[info]) | static_cast<unsigned char>(good[info + 1]) << 8;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header cut short", good.substr(0, 0x4B)},
        {"header size 0x4B", patched(0, {0x4B})},
        {"other class id", patched(4, {0x02})},
        {"id list longer than the file", patched(idList, {0xFF, 0xFF})},
        {"file ends inside the id list", good.substr(0, idList + 10)},
        {"link info longer than the file", patched(info, {0xFF, 0xFF, 0x00, 0x00})},
        {"link info size below its own field", patched(info, {0x02, 0x00, 0x00, 0x00})},
        {"link info header larger than the info", patched(info + 4, {0xFF, 0x00, 0x00, 0x00})},
        {"base path offset outside the info", patched(info + 16, {0xFF, 0x00, 0x00, 0x00})},
        {"base path offset inside the header", patched(info + 16, {0x04, 0x00, 0x00, 0x00})},
        {"base path without terminator", patched(info, {static_cast<unsigned char>(0x1C + 0x11 + 10), 0, 0, 0})},
        {"file ends inside the link info", good.substr(0, info + infoSize - 1)},
        {"string count beyond the file", patched(info + infoSize, {0xFF, 0x7F})},
        {"file ends inside the relative path", good.substr(0, good.size() - 1)},
    };
    // The link object is reused across cases; only the refusal is checked, not what a refused
    // parse leaves behind.
    for (const auto& c : cases) EXPECT_FALSE(vantu::host::parseShellLink(c.bytes, link)) << c.what;
}

}  // namespace
