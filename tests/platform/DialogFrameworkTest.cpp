// The window manager, the dialog keyboard rules and the headless answer-script front end.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/host/Wildcard.h"
#include "platform/ui/frontend/FrontEndChoice.h"
#include "platform/ui/frontend/ScriptFrontEnd.h"
#include "platform/ui/wm/FrontEnd.h"
#include "platform/ui/wm/TextMetric.h"
#include "tests/platform/UiTestSupport.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WaitUntil.h"

using vantu::test::ScriptedUi;
using vantu::test::TextDialog;

namespace {

// A text template that TextDialog turns into a dialog. Control 1004 is disabled and no tab stop,
// and OK (id 1) is the default push button.
const char* kForm = R"(
dialog 0 0 200 100
style WS_POPUP WS_CAPTION WS_SYSMENU WS_VISIBLE
caption "Form"
font 8 "MS Shell Dlg"
control 1001 EDIT "" 10 10 100 12 WS_VISIBLE WS_TABSTOP
control 1002 BUTTON "Option" 10 26 100 10 WS_VISIBLE WS_TABSTOP BS_AUTOCHECKBOX
control 1003 COMBOBOX "" 10 40 100 60 WS_VISIBLE WS_TABSTOP CBS_DROPDOWNLIST
control 1004 BUTTON "Off" 120 40 50 14 WS_VISIBLE WS_DISABLED
control 1 BUTTON "OK" 90 80 50 14 WS_VISIBLE WS_TABSTOP BS_DEFPUSHBUTTON
control 2 BUTTON "Cancel" 145 80 50 14 WS_VISIBLE WS_TABSTOP
)";

// OnInitDialog fills the combo box with three entries. OnOK copies the edit text, the check state
// and the selection index before the dialog closes, so tests can read them after DoModal returns.
class FormDialog : public TextDialog {
public:
    FormDialog() : TextDialog(kForm) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        for (const char16_t* s : {u"One", u"Two", u"Three"})
            SendDlgItemMessageW(m_hWnd, 1003, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        return TRUE;
    }
    void OnOK() override {
        text = GetDlgItem(1001)->GetWindowText();
        checked = IsDlgButtonChecked(m_hWnd, 1002) == BST_CHECKED;
        selected = static_cast<int>(SendDlgItemMessageW(m_hWnd, 1003, CB_GETCURSEL, 0, 0));
        CDialog::OnOK();
    }
    CString text;
    bool checked = false;
    int selected = -1;
};

// The script names the dialog by its caption, types into the edit, ticks the check box, selects by
// entry text and clicks OK. Selecting Two gives index 1.
TEST(DialogFramework, ScriptTypesTicksSelectsAndClicks) {
    ScriptedUi ui(R"(
dialog Form
type 1001 "hello world"
tick 1002
select 1003 Two
click 1
)");
    FormDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.text, CString(u"hello world"));
    EXPECT_TRUE(dlg.checked);
    EXPECT_EQ(dlg.selected, 1);
    EXPECT_EQ(ui.finish(), 0);
    EXPECT_EQ(ui.failure(), "");
    // The transcript must begin with start, then an open line for Form giving its position, and
    // somewhere contain a close line with result 1, which is IDOK.
    auto lines = ui.transcript();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "start");
    EXPECT_EQ(lines[1].rfind("open \"Form\" at ", 0), 0u) << lines[1];
    bool sawClose = false;
    for (auto& l : lines) sawClose |= l == "close \"Form\" result 1";
    EXPECT_TRUE(sawClose);
}

// The keyboard rules: Enter presses the default button, Escape and the close box send IDCANCEL.
TEST(DialogFramework, EnterEscapeAndCloseBox) {
    struct Case {
        const char* action;
        INT_PTR result;
    } cases[] = {{"enter", IDOK}, {"escape", IDCANCEL}, {"close", IDCANCEL}};
    for (const auto& c : cases) {
        ScriptedUi ui(std::string("dialog Form\n") + c.action + "\n");
        FormDialog dlg;
        EXPECT_EQ(dlg.DoModal(), c.result) << c.action;
        EXPECT_EQ(ui.finish(), 0) << c.action << ": " << ui.failure();
    }
}

TEST(DialogFramework, EnterOnFocusedButtonPressesIt) {
    // Tab from the edit (first tab stop) to the check box, then the combo box, then OK, then Cancel.
    ScriptedUi ui("dialog Form\nenter\n");
    struct FocusCancel : FormDialog {
        BOOL OnInitDialog() override {
            FormDialog::OnInitDialog();
            ::SetFocus(::GetDlgItem(m_hWnd, IDCANCEL));
            // Returning FALSE keeps the focus set just above, so the script's Enter presses the
            // focused Cancel instead of the default OK.
            return FALSE;
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(ui.finish(), 0);
}

// A focused push button is the default button while it has the focus: it alone wears the default style and Enter
// presses it; with the focus on any other control the dialog's own default wears it again and Enter presses that.
// DM_GETDEFID names the dialog's own default throughout.
TEST(DialogFramework, TheFocusedPushButtonIsTheDefaultWhileItHasIt) {
    struct Row {
        const char* name;
        int focusId;
        std::vector<WPARAM> keys;  // posted to the focused control after the initialisation, before the script's Enter
        int setDefault;            // DM_SETDEFID before the focus moves; 0: none
        INT_PTR result;
        int wearer;  // the one button of the default style when Enter comes
        int ownDefault;
    };
    const Row rows[] = {
        {"focus on Cancel", IDCANCEL, {}, 0, IDCANCEL, IDCANCEL, IDOK},
        {"focus on OK", IDOK, {}, 0, IDOK, IDOK, IDOK},
        {"focus on the edit", 1001, {}, 0, IDOK, IDOK, IDOK},
        {"focus on the check box", 1002, {}, 0, IDOK, IDOK, IDOK},
        {"tab from Cancel back to the edit", IDCANCEL, {VK_TAB}, 0, IDOK, IDOK, IDOK},
        {"tab from OK to Cancel", IDOK, {VK_TAB}, 0, IDCANCEL, IDCANCEL, IDOK},
        {"focus on a disabled button, which Enter passes over", 1004, {}, 0, IDOK, IDOK, IDOK},
        {"default moved to Cancel, focus on the edit", 1001, {}, IDCANCEL, IDCANCEL, IDCANCEL, IDCANCEL},
        {"default moved to Cancel, focus on OK", IDOK, {}, IDCANCEL, IDOK, IDOK, IDCANCEL},
    };
    // Records, at the moment OK or Cancel runs, which buttons wear the default style and what
    // DM_GETDEFID reports.
    struct Probe : FormDialog {
        const Row* row = nullptr;
        std::vector<int> wearers;
        int ownDefault = 0;
        BOOL OnInitDialog() override {
            FormDialog::OnInitDialog();
            // The default moves before the focus does. The last two rows can then show that a
            // focused push button only borrows the default style while DM_GETDEFID keeps the moved
            // ID.
            if (row->setDefault) SendMessageW(m_hWnd, DM_SETDEFID, row->setDefault, 0);
            ::SetFocus(::GetDlgItem(m_hWnd, row->focusId));
            for (WPARAM k : row->keys) vantu::ui::postKey(m_hWnd, k);
            return FALSE;
        }
        // Enter moves no focus: what the dialog shows when it ends is what it showed when Enter came.
        void look() {
            for (const auto& c : vantu::ui::snapshotDialog(m_hWnd).controls)
                if (c.isDefault) wearers.push_back(c.id);
            ownDefault = LOWORD(SendMessageW(m_hWnd, DM_GETDEFID, 0, 0));
        }
        void OnOK() override { look(), FormDialog::OnOK(); }
        void OnCancel() override { look(), FormDialog::OnCancel(); }
    };
    for (const Row& row : rows) {
        ScriptedUi ui("dialog Form\nenter\n");
        Probe dlg;
        dlg.row = &row;
        EXPECT_EQ(dlg.DoModal(), row.result) << row.name;
        EXPECT_EQ(ui.finish(), 0) << row.name << ": " << ui.failure();
        // Exactly one control may wear the default style, so wearers must hold a single ID.
        EXPECT_EQ(dlg.wearers, std::vector<int>{row.wearer}) << row.name;
        EXPECT_EQ(dlg.ownDefault, row.ownDefault) << row.name;
    }
}

TEST(DialogFramework, PreTranslateMessageSwallowsKeys) {
    ScriptedUi ui("dialog Form\nenter\nescape\nclick 2\n");
    struct NoKeys : FormDialog {
        // Returning TRUE for every WM_KEYDOWN drops both Enter and Escape before the dialog's
        // keyboard rules see them, so only the click on Cancel ends the dialog.
        BOOL PreTranslateMessage(MSG* msg) override { return msg->message == WM_KEYDOWN; }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
}

struct FailureCase {
    const char* name;
    const char* script;
    const char* message;
};

class ScriptFailures : public ::testing::TestWithParam<FailureCase> {};

// Each bad script must end DoModal with -1 well within 10 seconds and put the expected text into
// failure(). finish must then return 3.
TEST_P(ScriptFailures, FailAtOnceWithAMessage) {
    const auto& c = GetParam();
    ScriptedUi ui(c.script);
    FormDialog dlg;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(ui.failure().find(c.message), std::string::npos) << ui.failure();
    EXPECT_EQ(ui.finish(), 3);
}

// Each instance is named after its case's name field. The Await row sets a 200 ms timeout so the
// wait fails quickly, and LeftOpen shows that running out of lines with the dialog still up is a
// failure.
INSTANTIATE_TEST_SUITE_P(
    DialogFramework, ScriptFailures,
    ::testing::Values(
        FailureCase{"Exhausted", "", "script ended, but dialog \"Form\" opened"},
        FailureCase{"WrongCaption", "dialog Other\nenter\n", "expected dialog \"Other\", but \"Form\" opened"},
        FailureCase{"Disabled", "dialog Form\nclick 1004\n", "control 1004 is disabled"},
        FailureCase{"Missing", "dialog Form\nclick 77\n", "has no control 77"},
        FailureCase{"NoEntry", "dialog Form\nselect 1003 Four\n", "has no entry \"Four\""},
        FailureCase{"Expect", "dialog Form\nexpect 1002 Other\n", "control 1002 shows \"Option\""},
        FailureCase{"Await", "dialog Form\ntimeout 200\nawait 1002 Other\n",
                    "control 1002 still shows \"Option\" after 200 ms, awaited \"Other\""},
        FailureCase{"LeftOpen", "dialog Form\ntick 1002\n", "script ended while dialog \"Form\" is still open"}),
    [](const auto& info) { return std::string(info.param.name); });

// The error gives the 1-based line of the first bad statement. click one fails because click needs
// a numeric control id.
TEST(DialogFramework, ScriptSyntaxErrorsAreReported) {
    std::vector<vantu::ui::ScriptLine> lines;
    std::string error;
    EXPECT_FALSE(vantu::ui::parseScript("dialog x\npush 1\n", "Test", lines, error));
    EXPECT_EQ(error, "script line 2: unknown statement 'push'");
    EXPECT_FALSE(vantu::ui::parseScript("click one\n", "Test", lines, error));
    EXPECT_EQ(error, "script line 1: click needs a control id");
}

// What a message or the transcript echoes of the script: short, and without a control byte a terminal would act on.
bool echoedSafely(const std::string& text) {
    // Text passes only when it is at most 400 bytes long and holds no byte below 0x20 other than
    // tab, and no DEL (0x7F).
    if (text.size() > 400) return false;
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    return true;
}

// Control bytes followed by 900000 bytes of filler must come back short and escaped, both in parse
// errors and in run-time failures and transcript lines.
TEST(DialogFramework, ScriptTextIsEchoedShortAndWithControlBytesEscaped) {
    const std::string flood(900000, 'x');
    const std::string escape = "\x1b]0;title\x07\x1b[31m";
    std::vector<vantu::ui::ScriptLine> lines;
    std::string error;
    EXPECT_FALSE(vantu::ui::parseScript("dialog Form\n" + escape + flood + "\n", "Test", lines, error));
    EXPECT_TRUE(echoedSafely(error)) << error.size();
    // The control bytes appear as backslash-x text, followed by the start of the filler.
    EXPECT_NE(error.find("script line 2: unknown statement '\\x1b]0;title\\x07\\x1b[31mxxx"), std::string::npos)
        << error.substr(0, 200);
    // At run time: a caption the script expects, the text an action types, a line left unfinished.
    for (const std::string& script : {"dialog " + escape + flood + "\nenter\n",
                                      "dialog Form\ntype 1001 \"" + escape + flood.substr(0, 5000) + "\"\nclick 2\n",
                                      "dialog Form\nclick 2\ndialog Next" + escape + flood + "\nenter\n"}) {
        ScriptedUi ui(script);
        FormDialog dlg;
        dlg.DoModal();
        ui.finish();
        for (const auto& f : ui.failures()) EXPECT_TRUE(echoedSafely(f)) << f.substr(0, 200);
        for (const auto& line : ui.transcript()) {
            // Only the FAIL and action lines carry script text, so only those are checked.
            if (line.starts_with("FAIL") || line.starts_with("action")) {
                EXPECT_TRUE(echoedSafely(line)) << line.substr(0, 200);
            }
        }
    }
}

// fromFile must refuse a FIFO, a device, a file one byte over kMaxScriptSize, a folder and a
// missing path, each with an error naming the path. The same path given through VANTU_UI as
// script:<path> must make startFrontEndFromEnvironment fail.
TEST(DialogFramework, AnAnswerScriptIsARegularFileOfBoundedSize) {
    vantu::test::TemporaryFolder folder("vantu-script");
    const std::string& dir = folder.path();
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    { std::ofstream(dir + "/big") << std::string(vantu::ui::ScriptFrontEnd::kMaxScriptSize + 1, '#'); }
    {
        // The 9 bytes of "dialog *\n" plus kMaxScriptSize - 10 hash signs come to one byte under
        // the limit.
        std::ofstream(dir + "/fits") << "dialog *\n"
                                     << std::string(vantu::ui::ScriptFrontEnd::kMaxScriptSize - 10, '#');
    }
    ::mkdir((dir + "/folder").c_str(), 0700);
    // Each is refused at once: no blocking on the FIFO, no reading /dev/zero without end.
    for (std::string file : {dir + "/fifo", std::string("/dev/zero"), dir + "/big", dir + "/folder", dir + "/none"}) {
        std::string error;
        EXPECT_EQ(vantu::ui::ScriptFrontEnd::fromFile(file, "Test", error), nullptr) << file;
        EXPECT_NE(error.find(file), std::string::npos) << error;
        ::setenv("VANTU_UI", ("script:" + file).c_str(), 1);
        EXPECT_FALSE(vantu::ui::startFrontEndFromEnvironment("Test", error)) << file;
    }
    ::unsetenv("VANTU_UI");
    std::vector<vantu::ui::ScriptLine> lines;
    std::string error;
    std::ifstream in(dir + "/fits");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The file just under the limit must parse, so a long line of hash signs is accepted by the
    // parser.
    EXPECT_TRUE(vantu::ui::parseScript(text, "Test", lines, error)) << error;
}

// A '?' takes exactly one character, so it fails on an empty caption, and an empty pattern matches
// only an empty caption.
TEST(DialogFramework, CaptionWildcardsMatchWithoutBacktrackingOrRecursion) {
    struct Case {
        std::string pattern;
        std::string caption;
        bool match;
    } cases[] = {
        {"*", "", true},
        {"*", "Setup", true},
        {"Set?p", "Setup", true},
        {"S*p", "Setup", true},
        {"S*x", "Setup", false},
        {"*up", "Setup", true},
        {"?", "", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"*a*a*b", "aaaaab", true},
        {"", "", true},
        {"", "x", false},
        // Hundreds of stars used to take exponential time; millions overflowed the stack.
        {std::string(300, '*') + "x", std::string(200, 'a'), false},
        {std::string(2000000, '*'), "any caption", true},
        {"a" + std::string(2000000, '*') + "b", "a caption b", true},
    };
    // Each pattern is printed cut to 20 characters, so a failure with a two-million-star pattern
    // stays readable.
    for (const auto& c : cases)
        EXPECT_EQ(vantu::host::wildcardMatch(c.pattern, c.caption), c.match)
            << c.pattern.substr(0, 20) << " " << c.caption;
}

// Lines before any program statement apply to every program. "program Other" drops lines for the
// program named Test, "program test" selects them again despite its letter case, and "program *"
// matches any name.
TEST(DialogFramework, ProgramSectionsSelectLines) {
    std::vector<vantu::ui::ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(vantu::ui::parseScript("enter\nprogram Other\nescape\nprogram test\nclose\nprogram *\nwait\n", "Test",
                                       lines, error));
    std::vector<std::string> verbs;
    for (auto& l : lines) verbs.push_back(l.verb);
    EXPECT_EQ(verbs, (std::vector<std::string>{"enter", "close", "wait"}));
}

// A worker updates controls of the UI thread's dialog while the UI thread does not pump messages.
TEST(DialogFramework, CrossThreadControlUpdatesDoNotWaitForTheOwner) {
    const char* form = R"(
dialog 0 0 200 60
style WS_POPUP WS_CAPTION WS_VISIBLE
caption "Progress"
control 1032 STATIC "Please wait..." 10 10 180 8 WS_VISIBLE
control 1013 msctls_progress32 "" 10 20 180 10 WS_VISIBLE
control 1 BUTTON "OK" 10 40 50 14 WS_VISIBLE
)";
    ScriptedUi ui("dialog Progress\nclick 1\n");
    struct Page : TextDialog {
        using TextDialog::TextDialog;
        void OnOK() override {
            HWND status = ::GetDlgItem(m_hWnd, 1032), bar = ::GetDlgItem(m_hWnd, 1013);
            // Atomic because the worker writes it while OnOK polls it from this thread.
            std::atomic<bool> done{false};
            std::thread worker([&] {
                ::SetWindowTextW(status, u"Unpacking packages...");
                ::SendMessageW(bar, PBM_SETPOS, 85, 0);
                done = true;
            });
            // Polls like a page that waits for its worker, without processing messages.
            vantu::test::waitUntil([&] { return done.load(); }, std::chrono::seconds(5), std::chrono::milliseconds(10));
            worker.join();
            // The state is read only after join, so both the text and the position reflect the
            // worker's calls.
            finished = done;
            statusText = GetDlgItem(1032)->GetWindowText();
            position = static_cast<int>(::SendMessageW(bar, PBM_GETPOS, 0, 0));
            CDialog::OnOK();
        }
        bool finished = false;
        CString statusText;
        int position = 0;
    } page(form);
    EXPECT_EQ(page.DoModal(), IDOK);
    EXPECT_TRUE(page.finished);
    EXPECT_EQ(page.statusText, CString(u"Unpacking packages..."));
    EXPECT_EQ(page.position, 85);
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    bool sawChange = false;
    for (auto& l : ui.transcript())
        sawChange |= l.find("change 1013 progress") == 0 && l.find("pos=85") != std::string::npos;
    EXPECT_TRUE(sawChange);
}

// A dialog on a worker thread runs its own modal loop while the UI thread's dialog waits.
TEST(DialogFramework, ModalLoopOnAWorkerThread) {
    // Ticking 1002 on Form starts the worker's dialog. Its lines check that the Worker OK button
    // reads OK and answer it with Enter, and only then does Cancel end Form.
    ScriptedUi ui("dialog Form\ntick 1002\ndialog Worker\nexpect 1 OK\nenter\nwait\nclick 2\n");
    const char* workerForm = R"(
dialog 0 0 100 40
style WS_POPUP WS_CAPTION WS_VISIBLE
caption "Worker"
control 1 BUTTON "OK" 10 10 50 14 WS_VISIBLE BS_DEFPUSHBUTTON
)";
    INT_PTR workerResult = 0;
    struct Host : FormDialog {
        std::function<void()> onInit;
        // The tick arrives as a command for 1002, so the worker thread starts from inside the
        // host's modal loop.
        BOOL OnCmdMsg(UINT id, int code) override {
            if (id == 1002) onInit();
            return FormDialog::OnCmdMsg(id, code);
        }
    } host;
    std::thread worker;
    host.onInit = [&] {
        worker = std::thread([&] {
            TextDialog alert(workerForm);
            workerResult = alert.DoModal();
        });
    };
    EXPECT_EQ(host.DoModal(), IDCANCEL);
    // join must come before workerResult is read, because the worker thread writes it.
    worker.join();
    EXPECT_EQ(workerResult, IDOK);
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
}

// dialogBytes builds a binary template from the text form. Parsing it back must recover the title,
// the font and the six controls in template order.
TEST(DialogFramework, TemplateRoundTripKeepsEveryField) {
    auto bytes = vantu::test::dialogBytes(kForm);
    auto t = vantu::ui::parseDialogTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->title, u"Form");
    EXPECT_EQ(t->pointSize, 8);
    EXPECT_EQ(t->face, u"MS Shell Dlg");
    ASSERT_EQ(t->items.size(), 6u);
    EXPECT_EQ(t->items[2].className, u"COMBOBOX");
    EXPECT_EQ(t->items[2].id, 1003);
    // The parsed style carries WS_CHILD, which the text form never lists.
    EXPECT_EQ(t->items[4].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
    // A truncated template is refused, not read past its end.
    EXPECT_FALSE(vantu::ui::parseDialogTemplate(bytes.data(), bytes.size() - 3));
}

// The 200 x 100 dialog units at base units 6 x 13 give 300 pixels wide (200 * 6 / 4). The height
// is 100 * 13 / 8 = 162.5, which the test expects as 163.
TEST(DialogFramework, DialogUnitsFollowTheFontMetric) {
    ScriptedUi ui("dialog Form\nenter\n");
    FormDialog dlg;
    dlg.DoModal();
    auto seen = ui.frontEnd().seen();
    ASSERT_EQ(seen.size(), 1u);
    // "MS Shell Dlg" 8 points: 11 pixels high, base units 6 x 13.
    EXPECT_EQ(seen[0].baseX, 6);
    EXPECT_EQ(seen[0].baseY, 13);
    EXPECT_EQ(seen[0].rect.right - seen[0].rect.left, 300);
    EXPECT_EQ(seen[0].rect.bottom - seen[0].rect.top, 163);
    const auto* ok = seen[0].control(1);
    ASSERT_NE(ok, nullptr);
    // OK sits at 90, 80 dialog units: 90 * 6 / 4 = 135 pixels across and 80 * 13 / 8 = 130 down.
    EXPECT_EQ(ok->rect.left, 135);
    EXPECT_EQ(ok->rect.top, 130);
    EXPECT_TRUE(ok->isDefault);
}

TEST(TextMetric, FixedWidthsAndHeights) {
    struct Case {
        int height, weight;
        std::u16string text;
        int width, lineHeight;
    } cases[] = {
        {-11, 400, u"OK", 12, 13},     {-12, 600, u"Heading", 49, 14}, {-12, 400, u"", 0, 14},
        {-11, 400, u"日本", 24, 13},   {-20, 700, u"ab", 22, 23},      {0, 400, u"abc", 18, 13},
        {-11, 400, u"a\r\nb", 12, 13},
    };
    // Rows read as one narrow character taking 6 pixels and one wide character 12 at -11, and 11
    // pixels each at -20. Height 0 measures like -11. In "a\r\nb" the CR LF adds no width: 12 is
    // the width of the two letters.
    for (const auto& c : cases) {
        LOGFONTW lf{};
        lf.lfHeight = c.height;
        lf.lfWeight = c.weight;
        EXPECT_EQ(vantu::ui::textWidth(lf, c.text), c.width);
        EXPECT_EQ(vantu::ui::fontMetric(lf).lineHeight, c.lineHeight);
    }
}

// Lines break at blanks, and anywhere between East Asian characters, never before their closing punctuation.
TEST(TextMetric, EastAsianTextBreaksBetweenItsCharacters) {
    LOGFONTW lf{};
    lf.lfHeight = -11;  // 6 pixels a narrow character, 12 a wide one
    struct Case {
        std::u16string text;
        int width;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"one two three", 48, {u"one two", u"three"}},
        {u"日本語のテキスト", 48, {u"日本語の", u"テキスト"}},
        {u"日本語。テキスト", 36, {u"日本", u"語。テ", u"キスト"}},
        {u"oBRI をインストール", 60, {u"oBRI をイ", u"ンストール"}},
        {u"oBRI をインストール", 54, {u"oBRI をイ", u"ンストー", u"ル"}},
        {u"averyveryverylongword x", 48, {u"averyveryverylongword", u"x"}},
    };
    // At width 48, four wide characters (48 pixels) fill a line. At 36 the full stop may not start
    // a line, so its preceding character moves down with it. A word wider than the line stays
    // whole on its own line.
    for (const auto& c : cases) EXPECT_EQ(vantu::ui::wrapText(lf, c.text, c.width), c.lines) << c.width;
}

}  // namespace
