/*
 * Turns the window manager's notices into transcript lines and keeps, under mu_, what it needs to
 * leave out repeats: each control's last description, each window's last drawn text, and the
 * dialogs already closed. The window lock is taken and released before mu_, so the two are never
 * held at once.
 */
#include "platform/ui/frontend/TranscriptRecorder.h"

#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui {

void TranscriptRecorder::dialogOpened(const DialogSnapshot& dialog) {
    std::lock_guard lk(mu_);
    // Seeding every control's description means that a later controlChanged reporting the same
    // state writes no change line.
    for (const auto& c : dialog.controls) lastControl_[c.hwnd] = Transcript::describeControl(c);
    transcript_->dialogOpened(dialog);
}

void TranscriptRecorder::dialogClosed(HWND dialog, const std::u16string& caption, INT_PTR result) {
    std::lock_guard lk(mu_);
    // Remembered so that windowShown says nothing when this dialog is hidden after its close line.
    closed_.insert(dialog);
    transcript_->write("close " + quoteText(caption) + " result " + std::to_string(result));
}

void TranscriptRecorder::controlChanged(const ControlSnapshot& control) {
    std::lock_guard lk(mu_);
    std::string d = Transcript::describeControl(control);
    auto& last = lastControl_[control.hwnd];
    if (last != d) {
        last = d;
        transcript_->write("change " + d);
    }
}

void TranscriptRecorder::textDrawn(HWND hwnd, const std::u16string& text) {
    std::u16string caption;
    // A window no longer known leaves the caption empty; the line is still written.
    if (auto w = Manager::get().lockWindow(hwnd)) caption = w->text;
    std::lock_guard lk(mu_);
    auto& last = lastDrawn_[hwnd];
    if (last != text) {
        last = text;
        transcript_->write("draw " + quoteText(caption) + " " + quoteText(text));
    }
}

// A dialog's own showing is its `open` line; its hiding after its `close` line says nothing new.
void TranscriptRecorder::windowShown(HWND hwnd, bool shown) {
    std::u16string caption;
    bool minimized = false;
    bool report = true;
    {
        auto w = Manager::get().lockWindow(hwnd);
        if (!w) return;
        caption = w->text;
        minimized = w->minimized;
        // Only a dialog being shown unminimized is left out; a dialog shown minimized is still
        // reported.
        if (w->kind == Kind::Dialog && shown && !minimized) report = false;
    }
    std::lock_guard lk(mu_);
    if (!shown && closed_.count(hwnd)) report = false;
    if (report)
        transcript_->write("window " + quoteText(caption) +
                           (shown ? (minimized ? " minimized" : " shown") : " hidden"));
}

}  // namespace vantu::ui
