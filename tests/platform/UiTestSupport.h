/*
 * Turns the text form of a dialog template into the binary template that the dialog classes load,
 * and wires a scripted front end into the UI globals for the length of one test. dialogBytes
 * parses and serialises the template. TextDialog keeps those bytes alive for as long as the dialog
 * points at them. ScriptedUi installs the window hooks, a fail handler and the script front end in
 * its constructor, and removes them in its destructor. Failures reported by the UI are collected
 * under a mutex, so a test reads them through failures() or failure() rather than touching the
 * list directly.
 */
#pragma once
// Helpers of the dialog framework tests: in-memory dialogs from the text form, a script front end that reports
// failures to the test instead of ending the program.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/afx/Afx.h"
#include "platform/ui/frontend/ScriptFrontEnd.h"
#include "platform/ui/wm/DialogTemplate.h"
#include "platform/ui/wm/WindowManager.h"

namespace vantu::test {

// On a parse error the current test is marked failed with the parser's message, and an empty byte
// vector comes back instead of a template.
inline std::vector<uint8_t> dialogBytes(const std::string& text) {
    std::string error;
    auto t = vantu::ui::parseDialogText(text, error);
    EXPECT_TRUE(t.has_value()) << error;
    return t ? vantu::ui::writeDialogTemplate(*t) : std::vector<uint8_t>{};
}

class ScriptedUi {
public:
    // If the script does not parse, fe_ stays null. In that case no front end is installed or
    // started, and finish() just returns 0.
    explicit ScriptedUi(const std::string& script, int timeoutMs = 3000) {
        CWnd::installHooks();
        vantu::ui::Manager::get().resetAbort();
        // Each message is appended under mu_ because failures() may copy the list at the same
        // time. The lambda captures this, which is why the destructor clears the handler.
        vantu::ui::setFailHandler([this](const std::string& m) {
            std::lock_guard lk(mu_);
            failures_.push_back(m);
        });
        transcript_ = std::make_shared<vantu::ui::Transcript>("", "Test");
        std::string error;
        fe_ = vantu::ui::ScriptFrontEnd::fromText(script, "Test", transcript_, error);
        EXPECT_TRUE(fe_) << error;
        if (fe_) {
            fe_->setTimeout(timeoutMs);
            vantu::ui::setFrontEnd(fe_);
            fe_->start();
        }
    }
    // finish() runs first so that the script completes while it is still the installed front end.
    // Only then are the front end and the handler cleared.
    ~ScriptedUi() {
        finish();
        vantu::ui::setFrontEnd(nullptr);
        vantu::ui::setFailHandler(nullptr);
        vantu::ui::Manager::get().resetAbort();
    }
    // Only the first call reaches fe_->finish(). Every later call, including the one from the
    // destructor, returns the stored status.
    int finish() {
        if (!fe_ || finished_) return status_;
        finished_ = true;
        status_ = fe_->finish();
        return status_;
    }
    std::vector<std::string> failures() {
        std::lock_guard lk(mu_);
        return failures_;
    }
    // Returns the earliest recorded failure, or an empty string when nothing failed.
    std::string failure() {
        auto f = failures();
        return f.empty() ? std::string() : f.front();
    }
    std::vector<std::string> transcript() const { return transcript_->lines(); }
    vantu::ui::ScriptFrontEnd& frontEnd() { return *fe_; }

private:
    std::mutex mu_;
    std::vector<std::string> failures_;
    std::shared_ptr<vantu::ui::Transcript> transcript_;
    std::shared_ptr<vantu::ui::ScriptFrontEnd> fe_;
    bool finished_ = false;
    int status_ = 0;
};

// A dialog from the text form of a template.
class TextDialog : public CDialog {
public:
    // bytes_ is initialised before the body runs, so InitModalIndirect receives a pointer into a
    // vector that lives as long as the dialog and is never resized.
    explicit TextDialog(const std::string& text) : bytes_(dialogBytes(text)) {
        InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(bytes_.data()));
    }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace vantu::test
