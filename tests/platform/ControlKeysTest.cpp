// The keys a user presses on an edit and on a combo box, as the front ends post them to the dialog: the edit's caret
// with Left, Right, Home, End, Delete and Backspace; a combo box's open list, chosen with the arrows and taken with
// Enter or by leaving it; and where a dialog opens.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/wm/FrontEnd.h"
#include "tests/platform/UiTestSupport.h"

using vantu::test::ScriptedUi;
using vantu::test::TextDialog;

namespace {

const char* kKeys = R"(
dialog 0 0 200 100
style WS_POPUP WS_CAPTION WS_SYSMENU
caption "Keys"
font 8 "MS Shell Dlg"
control 1001 EDIT "" 10 10 100 12 WS_VISIBLE WS_TABSTOP
control 1003 COMBOBOX "" 10 40 100 60 WS_VISIBLE WS_TABSTOP CBS_DROPDOWNLIST
control 1 BUTTON "OK" 90 80 50 14 WS_VISIBLE WS_TABSTOP BS_DEFPUSHBUTTON
control 2 BUTTON "Cancel" 145 80 50 14 WS_VISIBLE WS_TABSTOP
)";

// One input as a front end posts it: a key, a character, or Tab (which leaves the focused control).
struct Input {
    enum Kind { Key, Char } kind;
    WPARAM value;
};
Input key(WPARAM vk) { return {Input::Key, vk}; }
Input ch(char16_t c) { return {Input::Char, c}; }

// The dialog takes the inputs after its initialisation; the script's click on Cancel comes once they are taken, and
// what the controls hold then is kept.
class KeysDialog : public TextDialog {
public:
    KeysDialog(WPARAM focusId, bool extendedUi, std::vector<Input> inputs)
        : TextDialog(kKeys), focusId_(focusId), extendedUi_(extendedUi), inputs_(std::move(inputs)) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        for (const char16_t* s : {u"One", u"Two", u"Three", u"Four"})
            SendDlgItemMessageW(m_hWnd, 1003, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendDlgItemMessageW(m_hWnd, 1003, CB_SETCURSEL, 0, 0);
        if (extendedUi_) SendDlgItemMessageW(m_hWnd, 1003, CB_SETEXTENDEDUI, TRUE, 0);
        ::SetFocus(::GetDlgItem(m_hWnd, static_cast<int>(focusId_)));
        for (const Input& i : inputs_) {
            if (i.kind == Input::Key)
                vantu::ui::postKey(m_hWnd, i.value);
            else
                vantu::ui::postChar(m_hWnd, static_cast<char16_t>(i.value));
        }
        return FALSE;
    }
    void OnCancel() override {
        text = GetDlgItem(1001)->GetWindowText();
        DWORD caretAt = 0;
        SendDlgItemMessageW(m_hWnd, 1001, EM_GETSEL, reinterpret_cast<WPARAM>(&caretAt), 0);
        caret = static_cast<int>(caretAt);
        selected = static_cast<int>(SendDlgItemMessageW(m_hWnd, 1003, CB_GETCURSEL, 0, 0));
        dropped = SendDlgItemMessageW(m_hWnd, 1003, CB_GETDROPPEDSTATE, 0, 0) != 0;
        CDialog::OnCancel();
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_COMMAND && LOWORD(wParam) == 1003 && HIWORD(wParam) == CBN_SELCHANGE) ++selChanges;
        return TextDialog::OnWndMsg(message, wParam, lParam, result);
    }
    void OnOK() override {
        pressedOk = true;
        CDialog::OnOK();
    }

    CString text;
    int caret = -1;
    int selected = -1;
    bool dropped = false;
    int selChanges = 0;
    bool pressedOk = false;

private:
    WPARAM focusId_;
    bool extendedUi_;
    std::vector<Input> inputs_;
};

TEST(ControlKeysTest, AnEditTakesTypingAtItsCaret) {
    struct Row {
        const char* name;
        std::vector<Input> inputs;
        const char16_t* text;
        int caret;
    };
    const std::vector<Input> abcd = {ch(u'a'), ch(u'b'), ch(u'c'), ch(u'd')};
    auto with = [&](std::vector<Input> more) {
        std::vector<Input> all = abcd;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Row rows[] = {
        {"typed", abcd, u"abcd", 4},
        {"left twice, then a letter", with({key(VK_LEFT), key(VK_LEFT), ch(u'X')}), u"abXcd", 3},
        {"home, then delete", with({key(VK_HOME), key(VK_DELETE)}), u"bcd", 0},
        {"home, right, backspace", with({key(VK_HOME), key(VK_RIGHT), ch(8)}), u"bcd", 0},
        {"end after home", with({key(VK_HOME), key(VK_END), ch(u'!')}), u"abcd!", 5},
        {"left stops at the start", with({key(VK_HOME), key(VK_LEFT), ch(u'<')}), u"<abcd", 1},
        {"delete at the end", with({key(VK_DELETE)}), u"abcd", 4},
    };
    for (const Row& row : rows) {
        ScriptedUi ui("dialog Keys\nclick 2\n");
        KeysDialog dlg(1001, false, row.inputs);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << row.name;
        EXPECT_EQ(ui.finish(), 0) << row.name << ": " << ui.failure();
        EXPECT_EQ(dlg.text, CString(row.text)) << row.name;
        EXPECT_EQ(dlg.caret, row.caret) << row.name;
    }
}

TEST(ControlKeysTest, AComboBoxListIsChosenWithTheArrowsAndTakenWithEnterOrByLeavingIt) {
    struct Row {
        const char* name;
        bool extendedUi;
        std::vector<Input> inputs;
        int selected;
        bool dropped;
        int selChanges;
    };
    const Row rows[] = {
        // The plain box: each arrow chooses at once.
        {"plain: down twice", false, {key(VK_DOWN), key(VK_DOWN)}, 2, false, 2},
        // The extended interface: Down opens the list, the arrows only mark, Enter takes the mark.
        {"extended: down opens", true, {key(VK_DOWN)}, 0, true, 0},
        {"extended: marked, not taken", true, {key(VK_DOWN), key(VK_DOWN), key(VK_DOWN)}, 0, true, 0},
        {"extended: enter takes", true, {key(VK_DOWN), key(VK_DOWN), key(VK_DOWN), key(VK_RETURN)}, 2, false, 1},
        {"extended: escape leaves", true, {key(VK_DOWN), key(VK_DOWN), key(VK_ESCAPE)}, 0, false, 0},
        {"extended: end, enter", true, {key(VK_DOWN), key(VK_END), key(VK_RETURN)}, 3, false, 1},
        {"extended: tab leaves and takes", true, {key(VK_DOWN), key(VK_DOWN), key(VK_TAB)}, 1, false, 1},
        {"open list: up stops at the top", true, {key(VK_DOWN), key(VK_UP), key(VK_UP), key(VK_RETURN)}, 0, false, 0},
    };
    for (const Row& row : rows) {
        ScriptedUi ui("dialog Keys\nclick 2\n");
        KeysDialog dlg(1003, row.extendedUi, row.inputs);
        // Enter and Escape on the open list stay with the list: the dialog neither takes OK nor ends.
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << row.name;
        EXPECT_EQ(ui.finish(), 0) << row.name << ": " << ui.failure();
        EXPECT_FALSE(dlg.pressedOk) << row.name;
        EXPECT_EQ(dlg.selected, row.selected) << row.name;
        EXPECT_EQ(dlg.dropped, row.dropped) << row.name;
        EXPECT_EQ(dlg.selChanges, row.selChanges) << row.name;
    }
}

// Where the framework puts a dialog that neither moved nor showed itself: centred on the screen, whatever the
// template's position, on the screen the front end has.
TEST(ControlKeysTest, AModalDialogOpensCentredOnTheScreen) {
    struct Row {
        int width, height;
    };
    for (Row screen : {Row{1024, 768}, Row{1920, 1080}}) {
        vantu::ui::setScreenSize(screen.width, screen.height);
        ScriptedUi ui("dialog Keys\nclick 2\n");
        KeysDialog dlg(1001, false, {});
        dlg.DoModal();
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
        const auto& seen = ui.frontEnd().seen();
        ASSERT_EQ(seen.size(), 1u);
        RECT r = seen[0].rect;
        EXPECT_EQ(r.left, (screen.width - (r.right - r.left)) / 2) << screen.width;
        EXPECT_EQ(r.top, (screen.height - (r.bottom - r.top)) / 2) << screen.width;
    }
    vantu::ui::setScreenSize(1024, 768);
}

}  // namespace
