#pragma once
// What an interactive front end writes to the transcript as the window manager tells it of changes: the lines the
// headless front end writes for the same events, a control's `change` and a window's `draw` only when they differ
// from the last one written, and an `action` line for each input a script has a statement for.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/ui/frontend/Transcript.h"
#include "platform/ui/wm/FrontEnd.h"

namespace vantu::ui {

class TranscriptRecorder {
public:
    explicit TranscriptRecorder(std::shared_ptr<Transcript> transcript) : transcript_(std::move(transcript)) {}

    void dialogOpened(const DialogSnapshot& dialog);
    void dialogClosed(HWND dialog, const std::u16string& caption, INT_PTR result);
    void controlChanged(const ControlSnapshot& control);
    void textDrawn(HWND hwnd, const std::u16string& text);
    void windowShown(HWND hwnd, bool shown);
    void action(const std::string& what) { transcript_->write("action " + what); }
    void write(const std::string& line) { transcript_->write(line); }
    const std::shared_ptr<Transcript>& transcript() const { return transcript_; }

private:
    std::shared_ptr<Transcript> transcript_;
    std::mutex mu_;  // guards what follows
    std::map<HWND, std::u16string> lastDrawn_;
    std::map<HWND, std::string> lastControl_;
    std::set<HWND> closed_;
};

}  // namespace vantu::ui
