/*
 * Checks create_registered_window. The first call registers the window class with fixed styles,
 * extra bytes and DefWindowProcW, then creates a popup at the given rectangle, adding the clipping
 * flags when the last argument is true. A second call destroys the object's old window and makes a
 * new one, and a null window object fails.
 */
#include <gtest/gtest.h>

#include "MoRUUtil/Q6WindowRegister.h"
#include "tests/support/TestHost.h"

namespace Zorv::moru {
namespace {

using gr1::tstring;

class Q6WindowRegisterTest : public vantu::test::HostTest {};

TEST_F(Q6WindowRegisterTest, RegistersTheClassOnceAndCreatesAPopup) {
    CWnd window;
    RECT rect{10, 20, 110, 70};
    ASSERT_TRUE(create_registered_window(tstring(u"Q6TestClass"), tstring(u"Status"), &window, nullptr, WS_VISIBLE, 0,
                                         rect, 0, true));
    ASSERT_TRUE(IsWindow(window.m_hWnd));

    WNDCLASSW wc{};
    ASSERT_TRUE(GetClassInfoW(nullptr, u"Q6TestClass", &wc));
    EXPECT_EQ(wc.style, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    EXPECT_EQ(wc.cbWndExtra, 4);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.lpfnWndProc, &DefWindowProcW);

    DWORD style = static_cast<DWORD>(GetWindowLongW(window.m_hWnd, GWL_STYLE));
    EXPECT_EQ(style & (WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VISIBLE),
              WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VISIBLE);
    RECT placed{};
    ASSERT_TRUE(GetWindowRect(window.m_hWnd, &placed));
    EXPECT_EQ(placed.left, 10);
    EXPECT_EQ(placed.top, 20);
    // The rect is left, top, right, bottom, so 10 to 110 and 20 to 70 give a window 100 wide and
    // 50 high.
    EXPECT_EQ(placed.right - placed.left, 100);
    EXPECT_EQ(placed.bottom - placed.top, 50);

    // A second creation replaces the object's window; the class stays registered.
    HWND first = window.m_hWnd;
    ASSERT_TRUE(
        create_registered_window(tstring(u"Q6TestClass"), tstring(u"Again"), &window, nullptr, 0, 0, rect, 0, false));
    // The first window is destroyed, not just detached.
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(window.m_hWnd));
    style = static_cast<DWORD>(GetWindowLongW(window.m_hWnd, GWL_STYLE));
    EXPECT_EQ(style & (WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN), WS_POPUP);
    window.DestroyWindow();
}

TEST_F(Q6WindowRegisterTest, NoWindowObjectFails) {
    RECT rect{0, 0, 10, 10};
    EXPECT_FALSE(
        create_registered_window(tstring(u"Q6TestClass"), tstring(u"x"), nullptr, nullptr, 0, 0, rect, 0, false));
}

}  // namespace
}  // namespace Zorv::moru
