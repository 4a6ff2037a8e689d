// The hidden host dialog: the skin its OEM code selects, and the keys it keeps from the dialog rules.

#include <gtest/gtest.h>

#include <string>

#include "installer/flow/InstallDlg.h"

using Zorv::InstallDlg;

namespace {

TEST(InstallDlgSkin, OemCode41TakesItsOwnSkinEveryOtherCodeTheCommonOne) {
    struct Case {
        int32_t oemCode;
        const char16_t* skin;
    } cases[] = {{41, u"RunnerZORV.ini"},  {0, u"RunnerDUVA1.ini"},  {34, u"RunnerDUVA1.ini"},
                 {40, u"RunnerDUVA1.ini"}, {42, u"RunnerDUVA1.ini"}, {-41, u"RunnerDUVA1.ini"}};
    for (const Case& c : cases) EXPECT_EQ(std::u16string(InstallDlg::skinName(c.oemCode)), c.skin) << c.oemCode;
}

TEST(InstallDlgKeys, EnterAndEscapeNeverReachTheHiddenDialog) {
    // Either key would otherwise press the default button or cancel, and end the whole install.
    InstallDlg dlg(nullptr);
    struct Case {
        UINT message;
        WPARAM key;
        BOOL swallowed;
    } cases[] = {{WM_KEYDOWN, VK_RETURN, TRUE}, {WM_KEYDOWN, VK_ESCAPE, TRUE}, {WM_KEYDOWN, VK_TAB, FALSE},
                 {WM_KEYDOWN, VK_SPACE, FALSE}, {WM_KEYUP, VK_RETURN, FALSE},  {WM_CHAR, VK_ESCAPE, FALSE}};
    for (const Case& c : cases) {
        MSG msg{};
        msg.message = c.message;
        msg.wParam = c.key;
        EXPECT_EQ(dlg.PreTranslateMessage(&msg), c.swallowed) << c.message << " " << c.key;
    }
}

}  // namespace
