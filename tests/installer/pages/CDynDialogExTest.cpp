// Run-time dialog templates: the template's byte layout (written out by hand below), automatic ids, the cursor
// line, the template extent, run-time children and command routing.

#include <gtest/gtest.h>

#include <cstring>

#include "installer/pages/CDynDialogEx.h"
#include "tests/platform/UiTestSupport.h"

using vantu::test::ScriptedUi;

namespace {

class Probe : public CDynDialogEx {
public:
    using CDynDialogEx::CDynDialogEx;
    std::vector<uint8_t> bytes(uint16_t pointSize) {
        m_pointSize = pointSize;
        std::vector<uint8_t> out(templateSize(), 0);
        writeTemplate(out.data());
        return out;
    }
    const DLGTEMPLATE& header() const { return m_template; }
    std::vector<CDynDialogItemEx*>& items() { return m_items; }
    std::vector<UINT> commands;
    BOOL OnCmdMsg(UINT id, int code) override {
        commands.push_back(id);
        if (id == 1500) return TRUE;
        return CDynDialogEx::OnCmdMsg(id, code);
    }
};

TEST(CDynDialogEx, TemplateBytesAsLaidOut) {
    Probe dlg;
    dlg.setTitle(u"T");
    RECT ok{10, 20, 60, 34}, text{5, 40, 100, 48};
    EXPECT_EQ(dlg.addSubclassedItem(u"BUTTON", u"OK", 0x50010000, 0, &ok, 1), 1);
    EXPECT_EQ(dlg.addSubclassedItem(u"STATIC", u"Hi!", 0x50000000, 0, &text, 0x65), 0x65);
    const uint8_t expected[] = {
        // DLGTEMPLATE: style 0x10C80040, extended style 1, 2 items, x 0, y 0, cx 105, cy 53
        0x40, 0x00, 0xC8, 0x10, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x69, 0x00, 0x35, 0x00,
        0x00, 0x00, 0x00, 0x00,  // no menu, the dialog class
        0x54, 0x00, 0x00, 0x00,  // "T"
        0x08, 0x00,              // point size 8
        0x4D, 0x00, 0x53, 0x00, 0x20, 0x00, 0x53, 0x00, 0x61, 0x00, 0x6E, 0x00, 0x73, 0x00,  // "MS Sans"
        0x20, 0x00, 0x53, 0x00, 0x65, 0x00, 0x72, 0x00, 0x69, 0x00, 0x66, 0x00, 0x00, 0x00,  // " Serif"
        // offset 56: first item, style 0x50010000, x 10, y 20, cx 50, cy 14, id 1, class 0xFFFF 0x80, "OK", no data
        0x00, 0x00, 0x01, 0x50, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x32, 0x00, 0x0E, 0x00, 0x01, 0x00,
        0xFF, 0xFF, 0x80, 0x00, 0x4F, 0x00, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // to offset 88
        // second item, style 0x50000000, x 5, y 40, cx 95, cy 8, id 0x65, class 0xFFFF 0x82, "Hi!", no data
        0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x28, 0x00, 0x5F, 0x00, 0x08, 0x00, 0x65, 0x00,
        0xFF, 0xFF, 0x82, 0x00, 0x48, 0x00, 0x69, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00};
    auto bytes = dlg.bytes(8);
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof(expected)));
    // The dialog manager reads the same template back.
    auto parsed = vantu::ui::parseDialogTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->items.size(), 2u);
    EXPECT_EQ(parsed->items[1].className, u"STATIC");
    EXPECT_EQ(parsed->items[1].title, u"Hi!");
}

TEST(CDynDialogEx, TypesIdsCursorAndExtent) {
    EXPECT_EQ(CDynDialogItemEx::typeOfClassName(u"STATIC"), 0x82u);
    EXPECT_EQ(CDynDialogItemEx::typeOfClassName(u"BUTTON"), 0x80u);
    EXPECT_EQ(CDynDialogItemEx::typeOfClassName(u"ComboBoxEx32"), 0x92u);
    EXPECT_EQ(CDynDialogItemEx::typeOfClassName(u"Static"), 0u);  // whole names, as written
    EXPECT_EQ(CDynDialogItemEx::classNameOfType(0x87), CString(u"msctls_progress32"));
    EXPECT_EQ(CDynDialogItemEx::classNameOfType(0x93), CString());

    Probe dlg;
    int32_t a = dlg.addItemByClassName(u"STATIC", u"a", 0x50000000, 0);
    int32_t b = dlg.addItemByType(0x80, u"b", 0x50010000, 0);
    RECT given{0, 0, 5, 5};
    dlg.addItemByClassName(u"STATIC", u"c", 0x50000000, 0, &given, nullptr, 7);
    int32_t d = dlg.addItemByClassName(u"EDIT", u"d", 0x50000000, 0);
    EXPECT_GE(a, 1024);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(d, a + 2);
    auto& items = dlg.items();
    EXPECT_EQ(items[0]->rect.top, 10);
    EXPECT_EQ(items[0]->rect.right, 270);
    EXPECT_EQ(items[1]->rect.top, 22);
    EXPECT_EQ(items[1]->rect.right, 120);
    EXPECT_EQ(items[1]->className, CString(u"BUTTON"));
    EXPECT_EQ(items[3]->rect.top, 46);  // the given rectangle advanced the cursor too
    // Extent: right edge 270 + 5 from the first control, bottom 58 + 5 from the last.
    EXPECT_EQ(dlg.header().x, 0);
    EXPECT_EQ(dlg.header().cx, 275);
    EXPECT_EQ(dlg.header().cy, 63);
    EXPECT_EQ(dlg.header().cdit, 0);
}

TEST(CDynDialogEx, RunTimeChildrenAreCreatedInOrderWithTheDialogFont) {
    ScriptedUi ui("dialog Children\nescape\n");
    LOGFONTW lf{};
    lf.lfHeight = -12;
    CFont font;
    font.CreateFontIndirect(&lf);
    HFONT seenFont = nullptr;
    struct Check : Probe {
        HFONT* out;
        BOOL OnInitDialog() override {
            Probe::OnInitDialog();
            *out = reinterpret_cast<HFONT>(::SendDlgItemMessageW(m_hWnd, 302, WM_GETFONT, 0, 0));
            return TRUE;
        }
    };
    Check check;
    check.out = &seenFont;
    check.setTitle(u"Children");
    check.setDialogFont(&font);
    check.addItemByClassName(u"STATIC", u"first", 0x50000000, 0, nullptr, nullptr, 300);
    check.addItemByClassName(u"NoSuchClass", u"skipped", 0x50000000, 0, nullptr, nullptr, 301);
    check.addItemByClassName(u"BUTTON", u"second", 0x50010000, 0, nullptr, nullptr, 302);
    EXPECT_EQ(check.DoModal(), IDCANCEL);
    ASSERT_EQ(ui.finish(), 0) << ui.failure();
    auto d = ui.frontEnd().seen().at(0);
    ASSERT_EQ(d.controls.size(), 2u);
    EXPECT_EQ(d.controls[0].id, 300);
    EXPECT_EQ(d.controls[0].rect.top, 10);
    EXPECT_EQ(d.controls[1].id, 302);
    EXPECT_EQ(d.controls[1].rect.top, 34);
    EXPECT_EQ(seenFont, static_cast<HFONT>(font));
}

// A child whose window cannot be created (a type code outside the table has no class name) is reported by an
// alert and left out; the dialog still runs with the other children.
TEST(CDynDialogEx, AChildThatCannotBeCreatedIsReportedAndLeftOut) {
    ScriptedUi ui(
        "dialog Notice\nexpect 100 Failed to create DlgItem.\nexpect 103 OK\nenter\n"
        "dialog Failing\nescape\n");
    Probe dlg;
    dlg.setTitle(u"Failing");
    dlg.addItemByType(0x93, u"lost", 0x50000000, 0, nullptr, nullptr, 310);
    dlg.addItemByClassName(u"STATIC", u"kept", 0x50000000, 0, nullptr, nullptr, 311);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(ui.finish(), 0) << ui.failure();
    auto seen = ui.frontEnd().seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].control(101)->text, u"");
    EXPECT_EQ(seen[0].control(104), nullptr);  // one button only
    EXPECT_EQ(seen[1].control(310), nullptr);
    ASSERT_NE(seen[1].control(311), nullptr);
}

// Data pointers: text of EDIT, check state of an auto check box, index of an auto radio group, both ways; a window
// object of a plain button creates that button.
TEST(CDynDialogEx, ItemsExchangeTheirDataWithTheControls) {
    ScriptedUi ui("dialog Exchange\nexpect 320 before\ntype 320 after\ntick 321\ntick 323\nclick 1\n");
    struct Check : Probe {
        CWnd button;
        HWND created = nullptr;
        BOOL OnInitDialog() override {
            Probe::OnInitDialog();
            created = ::GetDlgItem(m_hWnd, 324);
            return TRUE;
        }
    } dlg;
    CString text(u"before");
    int ticked = 0, radio = 0;
    dlg.setTitle(u"Exchange");
    dlg.addItemByType(0x81, u"", 0x50010000, 0, nullptr, &text, 320);
    dlg.addItemByClassName(u"BUTTON", u"Tick", 0x50010003, 0, nullptr, &ticked, 321);
    dlg.addItemByClassName(u"BUTTON", u"One", 0x50030009, 0, nullptr, &radio, 322);
    dlg.addItemByClassName(u"BUTTON", u"Two", 0x50010009, 0, nullptr, nullptr, 323);
    dlg.addItemByClassName(u"BUTTON", u"Own", 0x50010000, 0, nullptr, &dlg.button, 324);
    dlg.addItemByClassName(u"BUTTON", u"OK", 0x50010000, 0, nullptr, nullptr, 1);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(ui.finish(), 0) << ui.failure();
    EXPECT_EQ(text, CString(u"after"));
    EXPECT_EQ(ticked, 1);
    EXPECT_EQ(radio, 1);
    ASSERT_NE(dlg.created, nullptr);
    EXPECT_EQ(CWnd::FromHandle(dlg.created), &dlg.button);
}

// A font set after the dialog made its own stays the caller's: the dialog never deletes it.
TEST(CDynDialogEx, AFontSetLaterStaysTheCallers) {
    struct TrackedFont : CFont {
        bool* gone;
        ~TrackedFont() override { *gone = true; }
    };
    bool gone = false;
    auto* font = new TrackedFont;
    font->gone = &gone;
    {
        ScriptedUi ui("dialog Own font\nescape\n");
        Probe dlg;
        dlg.setTitle(u"Own font");
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);  // makes a font of its own
        ASSERT_EQ(ui.finish(), 0) << ui.failure();
        dlg.setDialogFont(font);
    }
    EXPECT_FALSE(gone);
    if (!gone) delete font;
}

TEST(CDynDialogEx, PointSizeComesFromTheFontUnlessSet) {
    struct Sized : Probe {
        uint16_t pointSize() const { return m_pointSize; }
        void presetPointSize(uint16_t size) { m_pointSize = size; }
    };
    struct Case {
        LONG fontHeight;  // 0: no font anywhere
        uint16_t preset;
        uint16_t expected;
        int lineHeight;  // pixels, of the point size the template names
    } cases[] = {{12, 0, 12, 18}, {0, 0, 8, 13}, {12, 10, 10, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontHeight);
        ScriptedUi ui("dialog Sized\nescape\n");
        LOGFONTW lf{};
        lf.lfHeight = c.fontHeight;
        CFont font;
        font.CreateFontIndirect(&lf);
        Sized dlg;
        dlg.setTitle(u"Sized");
        if (c.fontHeight != 0) dlg.setDialogFont(&font);
        if (c.preset != 0) dlg.presetPointSize(c.preset);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        ASSERT_EQ(ui.finish(), 0) << ui.failure();
        EXPECT_EQ(dlg.pointSize(), c.expected);  // stored back
        EXPECT_EQ(ui.frontEnd().seen().at(0).baseY, c.lineHeight);
    }
}

TEST(CDynDialogEx, CommandsReachTheParentFirst) {
    const char* parentForm = R"(
dialog 0 0 100 40
style WS_POPUP WS_CAPTION
caption "Parent"
)";
    struct Parent : CDialog {
        std::vector<UINT>* log;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_COMMAND) log->push_back(LOWORD(wParam));
            return CDialog::WindowProc(message, wParam, lParam);
        }
    } parent;
    std::vector<UINT> parentLog;
    parent.log = &parentLog;
    auto bytes = vantu::test::dialogBytes(parentForm);
    ASSERT_TRUE(parent.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data())));

    ScriptedUi ui("dialog Child\nclick 1500\nclick 1\n");
    Probe child(&parent);
    child.setTitle(u"Child");
    child.addItemByClassName(u"BUTTON", u"Act", 0x50010000, 0, nullptr, nullptr, 1500);
    child.addItemByClassName(u"BUTTON", u"OK", 0x50010000, 0, nullptr, nullptr, 1);
    EXPECT_EQ(child.DoModal(), IDOK);
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    EXPECT_EQ(parentLog, std::vector<UINT>{1500});
    EXPECT_EQ(child.commands, std::vector<UINT>{1500});  // OK never reaches the routing
    parent.DestroyWindow();
}

}  // namespace
