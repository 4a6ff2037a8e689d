// Install's pages on the terminal front end as users meet them, driven through tmux: in a bare locale, at the
// smallest size it serves, in Japanese, with the trace copied, with a terminal too small, the language list opened
// from the keyboard, the folder browser walked with the arrows, the disabled buttons greyed, and the transcript the
// other front ends write.

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/proc/HostProcesses.h"
#include "platform/win/Registry.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TmuxSession.h"

namespace {

class TtyPagesScenario : public ::testing::Test {
protected:
    TtyPagesScenario() : host(options()), tmux("vantu-pages") {}
    ~TtyPagesScenario() override {
        tmux.end();
        vantu::proc::HostProcesses processes(host.dir());
        for (const auto& record : processes.running()) processes.terminate(record, 1);
    }
    void SetUp() override {
        if (!vantu::test::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    }

    static vantu::host::HostOptions options() {
        vantu::host::HostOptions o;
        o.buildDir = vantu::test::binaryDir();
        o.programs = true;
        o.demo = true;
        return o;
    }

    // Install in a terminal of that size; `env` goes before the program (`-u NAME` unsets), its standard error to a
    // file unless `stderrOnScreen`.
    bool start(int cols, int lines, const std::string& env = "", bool stderrOnScreen = false) {
        std::string install = host.hostPath(u"C:\\Setup\\Install.exe");
        return tmux.start(cols, lines,
                          "env " + env + " VANTU_UI=tty TERM=xterm VANTU_HOST=" + host.dir() +
                              " VANTU_TIME_SCALE=0.01 " + install +
                              (stderrOnScreen ? "" : " 2>" + host.dir() + "/err") + "; echo \\$? >" + host.dir() +
                              "/status; sleep 60");
    }
    std::string waitFor(std::initializer_list<const char*> texts) {
        return tmux.waitFor(texts, std::chrono::seconds(30));
    }
    // Sends the keys one by one, each once the program had time to take the one before.
    void keys(std::initializer_list<const char*> names) {
        for (const char* k : names) {
            tmux.sendKey(k);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    static bool has(const std::string& screen, const std::string& text) {
        return screen.find(text) != std::string::npos;
    }
    std::string transcript() { return vantu::test::readTextFile(host.dir() + "/transcript.txt"); }

    vantu::test::TestHost host;
    vantu::test::TmuxSession tmux;
};

// Without LANG and LC_* the front end still draws in UTF-8: the focus mark, the separator lines and every script.
TEST_F(TtyPagesScenario, ABareLocaleDrawsMarksLinesAndEveryScript) {
    ASSERT_TRUE(start(80, 24, "-u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LANGUAGE"));
    std::string s = waitFor({"Setup Language Selector", "[[ OK ]]"});
    EXPECT_TRUE(has(s, "\u25BAEnglish")) << s;
    EXPECT_FALSE(has(s, "M-")) << s;
    keys({"Space"});
    s = waitFor({"Русский (Russian)", "日本語 (Japanese)", "한국어 (Korean)", "Česky (Czech)"});
    EXPECT_TRUE(has(s, "Русский (Russian)")) << s;
    EXPECT_TRUE(has(s, "日本語 (Japanese)")) << s;
    keys({"NPage", "NPage", "Up", "Enter"});  // the last entry, then the one above it
    s = waitFor({"\u25BAРусский (Russian)"});
    EXPECT_TRUE(has(s, "\u25BAРусский (Russian)")) << s;
    keys({"Enter"});
    s = waitFor({"[[ Далее > ]]", "Отмена"});
    EXPECT_TRUE(has(s, "[[ Далее > ]]")) << s;
    EXPECT_TRUE(has(s, "\u2500\u2500\u2500\u2500\u2500\u2500")) << s;  // the separator lines
}

// Every text whole at the smallest size the front end serves: nothing stops mid-sentence.
TEST_F(TtyPagesScenario, AtSixtyBySixteenEveryTextIsWhole) {
    ASSERT_TRUE(start(60, 16));
    waitFor({"Setup Language Selector", "[[ OK ]]"});
    keys({"Enter"});
    std::string s = waitFor({"Welcome to the oBRI Setup Wizard", "Next >"});
    for (const char* end : {"on your computer.", "criminal penalties.", "WARNING: This program"})
        EXPECT_TRUE(has(s, end)) << end << "\n" << s;
    keys({"Enter"});
    s = waitFor({"Select Installation Folder", "Next >"});
    for (const char* end : {"to the following folder", "or click \"Browse\".", "Folder :", "C:\\oBRI"})
        EXPECT_TRUE(has(s, end)) << end << "\n" << s;
}

// Whether the button's caption stands whole on the screen between its own brackets ("[ Next > ]", doubled for the
// default), apart from what is beside it: a blank or the screen's edge, or the focus mark before it.
bool buttonWhole(const std::string& screen, const std::string& caption) {
    const std::string mark = "\u25BA";
    for (size_t at = screen.find(caption); at != std::string::npos; at = screen.find(caption, at + 1)) {
        for (size_t brackets : {1, 2}) {
            std::string open = std::string(brackets, '[') + " ", close = " " + std::string(brackets, ']');
            if (at < open.size() || screen.compare(at - open.size(), open.size(), open) != 0) continue;
            size_t end = at + caption.size();
            if (screen.compare(end, close.size(), close) != 0) continue;
            size_t before = at - open.size(), after = end + close.size();
            if (before >= mark.size() && screen.compare(before - mark.size(), mark.size(), mark) == 0)
                before -= mark.size();
            bool blankBefore = before == 0 || screen[before - 1] == ' ' || screen[before - 1] == '\n';
            bool blankAfter = after >= screen.size() || screen[after] == ' ' || screen[after] == '\n';
            if (blankBefore && blankAfter) return true;
        }
    }
    return false;
}

struct ButtonRowCase {
    const char* name;
    DWORD language;           // the remembered language index
    const char* headings[3];  // of the welcome, folder and confirmation pages
    const char* captions[3];  // Cancel, Back, Next
};

class TtyButtonRows : public TtyPagesScenario, public ::testing::WithParamInterface<ButtonRowCase> {};

// At the smallest size, without LANG, in languages with long or wide captions: the welcome, folder and confirmation
// pages keep every button's caption whole between its own brackets, with the focus on Next and on the button Tab
// takes it to; the key help keeps its Space and F4 on a second line.
TEST_P(TtyButtonRows, EveryCaptionStaysWholeAtSixtyBySixteen) {
    const ButtonRowCase& c = GetParam();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\VANTU\\VANTU_Launcher\\UI", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              0);
    RegSetValueExW(key, u"LANGUAGE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.language), sizeof(DWORD));
    RegCloseKey(key);
    ASSERT_TRUE(start(60, 16, "-u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LANGUAGE"));
    waitFor({"Setup Language Selector", "[[ OK ]]"});
    keys({"Enter"});
    for (const char* heading : c.headings) {
        SCOPED_TRACE(heading);
        for (const char* key : {"", "Tab"}) {
            if (*key) keys({key});
            std::string s = waitFor({heading, c.captions[0], c.captions[1], c.captions[2]});
            for (const char* caption : c.captions) EXPECT_TRUE(buttonWhole(s, caption)) << caption << "\n" << s;
            EXPECT_TRUE(has(s, "Space: press/open")) << s;
            EXPECT_TRUE(has(s, "F4: close box")) << s;
        }
        keys({"BTab", "Enter"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TtyButtonRows,
    ::testing::Values(ButtonRowCase{"German",
                                    1,
                                    {"Willkommen", "Installationsordner", "Installation bestätigen"},
                                    {"Abbrechen", "< Zurück", "Weiter >"}},
                      ButtonRowCase{"Japanese",
                                    6,
                                    {"ようこそ", "インストール フォルダーの選択", "インストールの確認"},
                                    {"キャンセル", "< 戻る", "次へ >"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Japanese breaks between its characters: every sentence of the welcome page is on the screen to its end.
TEST_F(TtyPagesScenario, JapaneseTextsAreWrappedBetweenCharactersAndWhole) {
    ASSERT_TRUE(start(80, 24));
    waitFor({"Setup Language Selector", "[[ OK ]]"});
    keys({"Space", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
    std::string s = waitFor({"\u25BA日本語 (Japanese)"});
    keys({"Enter"});
    s = waitFor({"次へ", "キャンセル"});
    for (const char* end : {"手順をご案内します。", "場合があります。", "ようこそ"})
        EXPECT_TRUE(has(s, end)) << end << "\n" << s;
}

// With VANTU_DEBUG=1 the trace's copy goes to log/debug.log while the front end owns the terminal, not over the page.
TEST_F(TtyPagesScenario, TheDebugCopyOfTheTraceStaysOffThePages) {
    ASSERT_TRUE(start(80, 24, "VANTU_DEBUG=1", true));
    waitFor({"Setup Language Selector", "[[ OK ]]"});
    keys({"Enter"});
    std::string s = waitFor({"Welcome to the oBRI Setup Wizard", "Next >"});
    EXPECT_FALSE(has(s, "Skin ")) << s;
    EXPECT_TRUE(vantu::test::waitForText(host.dir() + "/log/debug.log", "Skin RunnerDUVA1.ini loaded", 10000));
}

// While the notice asks for a larger terminal the dialog is hidden, and keys pressed then do nothing to it.
TEST_F(TtyPagesScenario, KeysWhileTheTerminalIsTooSmallAreIgnored) {
    ASSERT_TRUE(start(50, 12));
    std::string s = waitFor({"too small"});
    ASSERT_TRUE(has(s, "too small")) << s;
    keys({"Enter", "Escape", "Enter"});
    tmux.resize(80, 24);
    s = waitFor({"Setup Language Selector", "[[ OK ]]"});
    EXPECT_TRUE(has(s, "Setup Language Selector")) << s;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(has(tmux.screen(), "Welcome")) << tmux.screen();
    EXPECT_EQ(transcript().find("action "), std::string::npos) << transcript();
}

// The language list opens from the keyboard with every entry reachable: where the screen has too few lines, it
// scrolls and marks that more entries are below or above.
TEST_F(TtyPagesScenario, TheLanguageListOpensAndScrolls) {
    ASSERT_TRUE(start(60, 16));
    waitFor({"Setup Language Selector", "[[ OK ]]"});
    keys({"Space"});
    std::string s = waitFor({"Deutsch (German)", "\u25BC"});
    EXPECT_TRUE(has(s, "\u25BC")) << s;  // more below
    EXPECT_FALSE(has(s, "Magyar (Hungarian)")) << s;
    keys({"NPage", "NPage"});
    s = waitFor({"Magyar (Hungarian)", "\u25B2"});
    EXPECT_TRUE(has(s, "Magyar (Hungarian)")) << s;
    EXPECT_TRUE(has(s, "\u25B2")) << s;  // more above
    keys({"Enter"});
    s = waitFor({"\u25BAMagyar (Hungarian)"});
    EXPECT_TRUE(has(s, "\u25BAMagyar (Hungarian)")) << s;
    EXPECT_NE(transcript().find("Install: action select 1034 Magyar (Hungarian)"), std::string::npos) << transcript();
}

// The folder browser from the keyboard: Down opens the folder list, the arrows mark any sub-folder, Enter goes there;
// a typed folder that does not exist keeps the browser open and says why.
TEST_F(TtyPagesScenario, TheFolderBrowserReachesEverySubFolderFromTheKeyboard) {
    for (const char16_t* folder : {u"C:\\Apps", u"C:\\Apps\\Alpha", u"C:\\Apps\\Beta", u"C:\\Apps\\Gamma"})
        host.makeFolder(folder);
    ASSERT_TRUE(start(80, 24));
    waitFor({"Setup Language Selector", "[[ OK ]]"});
    keys({"Enter"});
    waitFor({"Welcome to the oBRI Setup Wizard"});
    keys({"Enter"});
    waitFor({"Select Installation Folder", "Browse..."});
    // Next has the focus: Tab to the folder's edit, Tab to Browse..., Space presses it.
    keys({"Tab", "Tab", "Space"});
    std::string s = waitFor({"Browse For Folder"});
    ASSERT_TRUE(has(s, "Browse For Folder")) << s;
    keys({"Down"});
    s = waitFor({"C:\\"});
    keys({"Enter"});                  // into C:\  (the first entry, marked when the list opens)
    keys({"Down", "Down", "Enter"});  // opens the list at "..", marks the next entry: Apps
    s = waitFor({"C:\\Apps"});
    keys({"Down", "Down", "Down", "Down", "Enter"});  // "..", Alpha, Beta, Gamma: the third sub-folder
    s = waitFor({"C:\\Apps\\Gamma"});
    EXPECT_TRUE(has(s, "C:\\Apps\\Gamma")) << s;
    keys({"Tab", "N", "o", "n", "e", "Enter"});  // in the edit, a folder that is not there; Enter is OK
    s = waitFor({"does not exist"});
    EXPECT_TRUE(has(s, "does not exist")) << s;
    EXPECT_TRUE(has(s, "Browse For Folder")) << s;
}

// Disabled buttons are greyed on the dialog's face, never in the face's own colour, and never marked as the
// default: the completion page's Cancel and Back.
TEST_F(TtyPagesScenario, DisabledButtonsAreGreyedAndReadable) {
    ASSERT_TRUE(start(80, 24));
    waitFor({"Setup Language Selector", "[[ OK ]]"});
    keys({"Enter"});
    waitFor({"Welcome to the oBRI Setup Wizard"});
    keys({"Enter"});
    waitFor({"Select Installation Folder"});
    keys({"Enter"});
    waitFor({"Confirm Installation"});
    keys({"Enter"});
    waitFor({"Installation Complete", "Close ]]"});
    std::string colours = tmux.screenWithAttributes();
    // The attributes in force where the label starts: foreground, background, dim.
    auto attributesAt = [&](const std::string& label) {
        struct Attr {
            int fg = -1, bg = -1;
            bool dim = false, found = false;
        } a;
        size_t at = colours.find(label);
        if (at == std::string::npos) return a;
        a.found = true;
        size_t line = colours.rfind('\n', at);
        line = line == std::string::npos ? 0 : line + 1;
        for (size_t i = line; i < at; ++i) {
            if (colours[i] != '\x1b' || i + 1 >= at || colours[i + 1] != '[') continue;
            size_t end = colours.find('m', i);
            std::string codes = colours.substr(i + 2, end - i - 2);
            std::vector<int> n;
            for (size_t p = 0; p <= codes.size();) {
                size_t q = codes.find(';', p);
                if (q == std::string::npos) q = codes.size();
                n.push_back(q > p ? std::stoi(codes.substr(p, q - p)) : 0);
                p = q + 1;
            }
            for (size_t k = 0; k < n.size(); ++k) {
                int c = n[k];
                if (c == 0)
                    a.fg = a.bg = -1, a.dim = false;
                else if (c == 2)
                    a.dim = true;
                else if (c == 22)
                    a.dim = false;
                else if (c >= 30 && c <= 37)
                    a.fg = c - 30;
                else if (c >= 90 && c <= 97)
                    a.fg = c - 90 + 8;
                else if (c >= 40 && c <= 47)
                    a.bg = c - 40;
                else if (c >= 100 && c <= 107)
                    a.bg = c - 100 + 8;
                else if ((c == 38 || c == 48) && k + 2 < n.size() && n[k + 1] == 5)
                    (c == 38 ? a.fg : a.bg) = n[k + 2], k += 2;
                else if (c == 39)
                    a.fg = -1;
                else if (c == 49)
                    a.bg = -1;
            }
            i = end;
        }
        return a;
    };
    for (const char* label : {"[ Cancel ]", "[ < Back ]"}) {
        auto a = attributesAt(label);
        ASSERT_TRUE(a.found) << label << "\n" << colours;
        EXPECT_NE(a.fg, a.bg) << label << "\n" << colours;
        EXPECT_TRUE(a.dim || a.fg == 8) << label << "\n" << colours;
    }
    EXPECT_FALSE(has(tmux.screen(), "[[ Cancel ]]"));
}

// The terminal front end writes the host's transcript as the other front ends do.
TEST_F(TtyPagesScenario, TheTerminalWritesTheTranscript) {
    ASSERT_TRUE(start(80, 24));
    waitFor({"Setup Language Selector", "[[ OK ]]"});
    keys({"Escape"});  // the selector keeps its language and goes on
    waitFor({"Welcome to the oBRI Setup Wizard"});
    auto lines = vantu::test::transcriptOf(host.dir(), "Install");
    auto has = [&](const std::string& start) {
        for (const auto& l : lines)
            if (l.rfind(start, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has("start")) << transcript();
    EXPECT_TRUE(has("open \"Setup Language Selector\" dialog 143 at ")) << transcript();
    EXPECT_TRUE(has("  1034 combo \"English\" at ")) << transcript();
    EXPECT_TRUE(has("action escape")) << transcript();
    EXPECT_TRUE(has("close \"Setup Language Selector\" result 2")) << transcript();
    EXPECT_TRUE(has("open \"oBRI\" dialog 137 at ")) << transcript();
}

}  // namespace
