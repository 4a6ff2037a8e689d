#pragma once
// What the X11 front end shows of a top-level window: a copy of it and its visible controls, taken under the window
// manager's lock, with the kinds of button told apart and the size of the caption bar it draws where no window
// manager does.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui::gui {

constexpr int kCaptionHeight = 22;
constexpr int kBorder = 1;
constexpr DWORD kPasswordStyle = 0x20;  // ES_PASSWORD
constexpr DWORD kNoPrefixStyle = 0x80;  // SS_NOPREFIX: '&' is no mnemonic

// What one control shows, copied under the window manager's lock.
struct ControlView {
    HWND hwnd = nullptr;
    int id = 0;
    Kind kind = Kind::Window;
    DWORD style = 0;
    std::u16string text;
    RECT rect{};
    LOGFONTW font{};
    bool focused = false;
    int check = 0;
    std::vector<std::u16string> items;
    int cursel = -1;
    bool extendedUi = false;  // a combo box whose Down arrow opens its list
    int caret = -1;           // an edit's insertion point
    int pos = 0, rangeMin = 0, rangeMax = 100;
    std::string image;
    std::vector<ListColumn> columns;
    std::vector<ListRow> rows;
};

struct WindowView {
    HWND hwnd = nullptr;
    std::u16string caption;
    RECT rect{};
    DWORD style = 0, exStyle = 0;
    LOGFONTW font{};
    std::vector<ControlView> controls;
    bool ownCaption() const { return (style & WS_CAPTION) == WS_CAPTION; }
    bool closeBox() const { return ownCaption() && (style & WS_SYSMENU); }
};

// Nothing when the window is gone.
std::optional<WindowView> viewOf(HWND hwnd);

bool isRadio(const ControlView& c);
bool isCheck(const ControlView& c);
bool isGroup(const ControlView& c);
bool isPush(const ControlView& c);

inline bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace vantu::ui::gui
