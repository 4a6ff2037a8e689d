#pragma once
// Each kind of window the manager knows, in one row of a table: the classes that make it, how the front ends name and
// describe it, how it takes the focus and the keys in a dialog, and how it answers its messages. A new kind of
// control is one new row.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui {

struct ControlMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A control's answer, worked out under the manager's lock. What it tells others follows once the lock is released:
// first the front end hears of the new state (`changed`), then the parent gets the `notifications` in order.
struct ControlReply {
    LRESULT result = 0;
    bool changed = false;
    std::vector<WORD> notifications;
};

struct ControlKind {
    Kind kind = Kind::Window;
    std::vector<std::u16string_view> classNames{};     // lower case
    const char* role = "window";                       // the snapshot's role
    std::string (*roleOf)(const Window& w) = nullptr;  // where the style or the class tells the role
    std::string (*detail)(const Window& w) = nullptr;  // the snapshot's detail line; null: none
    bool (*tabStop)(const Window& w) = nullptr;        // a tab stop even without WS_TABSTOP; null: never
    bool focusOnClick = false;                         // a press of the mouse button gives it the keyboard
    bool keepsArrows = false;                          // the arrow keys are its own, not the dialog's to move the focus
    // Runs under the manager's lock (`lock`); nothing: not a message of the kind's own, DefWindowProc answers it.
    std::optional<ControlReply> (*handle)(const Manager::Lock& lock, Window& w, const ControlMessage& m) = nullptr;
};

const ControlKind& controlKind(Kind kind);

}  // namespace vantu::ui
