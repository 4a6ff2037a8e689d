#pragma once
// How the X11 front end turns keys and clicks into the window manager's input: each press or click becomes the
// posted message the dialog rules expect and the transcript's `action` line a script's statement would write. Text
// typed into an edit is kept here and handed over whole; a combo box's open list is chosen from here. Used by the
// front-end thread only.

#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "platform/ui/frontend/GuiView.h"

namespace vantu::ui::gui {

// A combo box's open list: which entries show and which one is marked.
struct DropList {
    HWND dialog = nullptr;
    ControlView combo;
    int hot = 0, top = 0, rows = 1, rowHeight = 13;
    int boxHeight = 21;         // the closed box above the list
    int width = 0, height = 0;  // of the list
};

class GuiInput {
public:
    // What the input mapping needs of the display session.
    class Session {
    public:
        virtual ~Session() = default;
        // The dialog as last drawn; nullptr when it is not shown.
        virtual const WindowView* view(HWND dialog) = 0;
        virtual int lineHeight(const LOGFONTW& font) = 0;
        // The list opened, changed or closed: show it below its combo box, draw it again, take it away.
        virtual void listOpened() = 0;
        virtual void listChanged() = 0;
        virtual void listClosed() = 0;
        virtual void markDirty() = 0;
        // Writes an `action` line to the transcript.
        virtual void action(const std::string& what) = 0;
    };

    explicit GuiInput(Session& session) : session_(session) {}

    void key(HWND dialog, XKeyEvent& e);
    // A click at a point of the dialog's client area.
    void click(HWND dialog, POINT point);
    // A click on the caption bar the front end draws, on its close box or beside it.
    void captionClick(HWND dialog, bool onCloseBox);
    // The window manager's close of a window (a dialog, or nullptr for another window).
    void closeRequest(HWND dialog);
    // A button pressed on the open list at height y of it.
    void listPress(unsigned button, int y);

    const std::optional<DropList>& list() const { return list_; }
    void closeList();
    // Shows the text typed and not handed over yet in the edit it was typed into.
    void overlay(WindowView& view);
    // Hands typed text over to its edit.
    void commitTyping();

private:
    bool type(HWND dialog, KeySym sym, const std::string& typed);
    void mnemonic(HWND dialog, const std::u16string& typed);
    const ControlView* focusedControl(HWND dialog);
    void radioStep(HWND dialog, bool back);
    void select(HWND dialog, const ControlView& combo, int index);
    void openList(HWND dialog, const ControlView& combo);
    void moveHot(int to);
    bool listKey(KeySym sym);
    void takeHot();

    Session& session_;
    std::optional<DropList> list_;
    HWND typingEdit_ = nullptr;  // the edit whose typed text is not handed over yet
    HWND typingDialog_ = nullptr;
    int typingId_ = 0;
    std::u16string typing_;
    size_t typingCaret_ = 0;
};

}  // namespace vantu::ui::gui
