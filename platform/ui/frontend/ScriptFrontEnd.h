#pragma once
// The headless front end: an answer script acts on each dialog as it opens, and every dialog, change and drawing is
// written to the host's transcript. A dialog the script does not expect, an action the dialog cannot take, or a
// script that runs out while a dialog waits ends the program at once with a message (see README.md, "Answer
// scripts").

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/frontend/Transcript.h"
#include "platform/ui/wm/FrontEnd.h"

namespace vantu::ui {

struct ScriptLine {
    int number = 0;
    std::string verb;
    int id = 0;
    std::string text;  // caption pattern, text to type, entry to select
    int milliseconds = 0;
    std::string source;
};

// Parses a script, keeping the lines for this program (see "program" sections). Returns false with a message.
bool parseScript(const std::string& text, const std::string& programName, std::vector<ScriptLine>& lines,
                 std::string& error);

class ScriptFrontEnd : public FrontEnd, public std::enable_shared_from_this<ScriptFrontEnd> {
public:
    // An answer script is a regular file of at most this size; anything else is refused at once.
    static constexpr size_t kMaxScriptSize = 1 << 20;
    ScriptFrontEnd(std::vector<ScriptLine> lines, std::shared_ptr<Transcript> transcript);
    ~ScriptFrontEnd() override;
    static std::shared_ptr<ScriptFrontEnd> fromFile(const std::string& file, const std::string& programName,
                                                    std::string& error);
    static std::shared_ptr<ScriptFrontEnd> fromText(const std::string& text, const std::string& programName,
                                                    std::shared_ptr<Transcript> transcript, std::string& error);

    void start();
    void dialogOpened(const DialogSnapshot& dialog) override;
    void dialogClosed(HWND dialog, const std::u16string& caption, INT_PTR result) override;
    void controlChanged(HWND dialog, const ControlSnapshot& control) override;
    void textDrawn(HWND hwnd, const std::u16string& text, const RECT& rect, UINT format) override;
    void windowShown(HWND hwnd, bool shown) override;
    int finish() override;

    // Default time-out of dialog, wait and of reaching an idle dialog, in milliseconds.
    void setTimeout(int milliseconds) { timeout_ = milliseconds; }
    Transcript& transcript() { return *transcript_; }
    // Snapshots of the dialogs seen so far, in the order they opened.
    std::vector<DialogSnapshot> seen() const;
    bool failed() const { return failed_; }
    std::string failure() const;
    bool done() const { return done_; }

private:
    void run();
    void step(const ScriptLine& line);
    HWND current();
    void settle(const ScriptLine& line, HWND dialog);
    ControlSnapshot controlFor(const ScriptLine& line, HWND dialog, bool mustBeEnabled);
    [[noreturn]] void fail(const std::string& message);
    std::string captionOf(HWND dialog);

    std::vector<ScriptLine> lines_;
    std::shared_ptr<Transcript> transcript_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::deque<DialogSnapshot> pending_;  // opened, not yet taken by a "dialog" line
    std::vector<DialogSnapshot> seen_;
    std::vector<HWND> bound_;  // dialogs taken by "dialog" lines that are still open
    std::set<HWND> closed_;
    std::map<HWND, std::u16string> lastDrawn_;
    std::map<HWND, std::string> lastControl_;
    std::thread thread_;
    bool stop_ = false;
    bool done_ = false;
    bool failed_ = false;
    std::string failure_;
    size_t next_ = 0;
    HWND lastTarget_ = nullptr;  // the dialog of the last "dialog" line or action
    int timeout_ = 30000;
};

}  // namespace vantu::ui
