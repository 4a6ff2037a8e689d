/*
 * Drives dialogs from an answer script instead of a user. parseScript turns the text into
 * ScriptLines, keeping only those under a program statement that matches this program. The run
 * thread then takes them in order: each dialog line takes the next dialog queued by dialogOpened,
 * and each action goes to the current bound dialog by sent or posted messages. The window-manager
 * callbacks write what happens to the transcript, all shared state is guarded by mu_, and cv_
 * wakes the run thread. finish stops the thread and returns 0, 3 after a failure, or 4 when lines
 * were left undone.
 */
#include "platform/ui/frontend/ScriptFrontEnd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/host/Wildcard.h"
#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui {

namespace {

using Clock = std::chrono::steady_clock;

// Strips spaces, tabs and carriage returns at both ends; all-blank input gives an empty string.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A quoted text with backslash escapes, or the raw rest of the line.
bool unquote(const std::string& s, std::string& out) {
    out.clear();
    // Unquoted text is taken as it stands, and that always succeeds.
    if (s.empty() || s[0] != '"') {
        out = s;
        return true;
    }
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        // A backslash takes the next character: n, r and t become control characters, and anything
        // else, including " and \, stands for itself. A backslash as the very last character is
        // kept as it is.
        if (c == '\\' && i + 1 < s.size()) {
            char e = s[++i];
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        } else if (c == '"') {
            // Anything but blanks after the closing quote makes the line malformed.
            return trim(s.substr(i + 1)).empty();
        } else {
            out += c;
        }
    }
    // No closing quote was found.
    return false;
}

bool parseNumber(const std::string& s, int& value) {
    if (s.empty()) return false;
    char* end = nullptr;
    // The whole string must be read as base 10, with an optional sign; anything left over after
    // the digits fails.
    long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end) return false;
    value = static_cast<int>(v);
    return true;
}

// Script text as messages and the transcript echo it: control bytes but tabs escaped (\xHH) and anything past a short
// excerpt cut (the cut never splits a character), so a script cannot flood or steer the terminal or the logs.
std::string echoed(std::string_view text) {
    // The limit counts output bytes, so each escaped byte uses four of the 120.
    constexpr size_t kLongest = 120;
    std::string out;
    size_t i = 0;
    for (; i < text.size() && out.size() < kLongest; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    // After a cut, trailing continuation bytes and then the lead byte before them are dropped, so
    // no partial character is left before the "...". An excerpt ending in C3 A9 loses both bytes.
    if (i < text.size()) {
        // Back to the start of a character: continuation bytes are 10xxxxxx.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
        out += "...";
    }
    return out;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool parseScript(const std::string& text, const std::string& programName, std::vector<ScriptLine>& lines,
                 std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    // mine starts true, so lines before any program statement apply to every program.
    bool mine = true;
    while (std::getline(in, raw)) {
        ++number;
        std::string line = trim(raw);
        // Blank and # lines are skipped but still counted, so error numbers match the file's
        // lines.
        if (line.empty() || line[0] == '#') continue;
        size_t sp = line.find_first_of(" \t");
        // The verb is case-insensitive; the rest keeps its case.
        std::string verb = lower(line.substr(0, sp));
        std::string rest = sp == std::string::npos ? std::string() : trim(line.substr(sp));
        auto bad = [&](const std::string& why) {
            error = "script line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (verb == "program") {
            if (rest.empty()) return bad("program needs a name or *");
            // "program *", or a name equal to programName ignoring ASCII case, selects the lines
            // that follow. Any other name drops them until the next program line, though they are
            // still checked for errors.
            mine = rest == "*" || lower(rest) == lower(programName);
            continue;
        }
        ScriptLine l;
        l.number = number;
        l.verb = verb;
        // source is an escaped excerpt of the whole line, for messages and the transcript.
        l.source = echoed(line);
        if (verb == "dialog") {
            // A dialog line without a caption matches any caption through the pattern *.
            if (!unquote(rest.empty() ? "*" : rest, l.text)) return bad("unterminated text");
        } else if (verb == "click" || verb == "tick" || verb == "untick") {
            if (!parseNumber(rest, l.id)) return bad(verb + " needs a control id");
        } else if (verb == "type" || verb == "select" || verb == "expect" || verb == "await") {
            // These verbs take a control id, then optional text that may be quoted; missing text
            // means empty.
            size_t s2 = rest.find_first_of(" \t");
            if (!parseNumber(rest.substr(0, s2), l.id)) return bad(verb + " needs a control id");
            std::string arg = s2 == std::string::npos ? std::string() : trim(rest.substr(s2));
            if (!unquote(arg, l.text)) return bad("unterminated text");
        } else if (verb == "enter" || verb == "escape" || verb == "close") {
            if (!rest.empty()) return bad(verb + " takes no argument");
        } else if (verb == "wait" || verb == "pause" || verb == "timeout") {
            // A bare wait means 0, which step turns into the current timeout. pause, timeout and a
            // wait with an argument need a non-negative number.
            if (rest.empty() && verb == "wait") {
                l.milliseconds = 0;
            } else if (!parseNumber(rest, l.milliseconds) || l.milliseconds < 0) {
                return bad(verb + " needs milliseconds");
            }
        } else {
            return bad("unknown statement '" + echoed(verb) + "'");
        }
        // Lines for other programs are checked but not kept.
        if (mine) lines.push_back(std::move(l));
    }
    return true;
}

ScriptFrontEnd::ScriptFrontEnd(std::vector<ScriptLine> lines, std::shared_ptr<Transcript> transcript)
    : lines_(std::move(lines)), transcript_(std::move(transcript)) {}

// Sets stop_ under the lock so a waiting run thread wakes and leaves. A thread cannot join itself,
// so when the last reference is dropped on the run thread, it is detached instead.
ScriptFrontEnd::~ScriptFrontEnd() {
    {
        std::lock_guard lk(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
}

std::shared_ptr<ScriptFrontEnd> ScriptFrontEnd::fromFile(const std::string& file, const std::string& programName,
                                                         std::string& error) {
    // Only a regular file of bounded size: a FIFO would block, a device never end, a folder read as nothing.
    // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        error = "cannot read the answer script " + file;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxScriptSize)) {
        ::close(fd);
        error = "the answer script " + file + (S_ISREG(st.st_mode) ? " is larger than 1 MiB" : " is no regular file");
        return nullptr;
    }
    std::string text;
    char buffer[65536];
    ssize_t n = 0;
    // Reads to end of file, retrying on EINTR. It stops once more than kMaxScriptSize bytes have
    // arrived, since the file may have grown after fstat.
    while (text.size() <= kMaxScriptSize && ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
    // Only a final read error other than EINTR leaves n negative.
    bool failed = n < 0;
    ::close(fd);
    if (failed || text.size() > kMaxScriptSize) {
        error = "cannot read the answer script " + file;
        return nullptr;
    }
    // The transcript goes to its default path under this program's name.
    auto transcript = std::make_shared<Transcript>(Transcript::defaultPath(), programName);
    return fromText(text, programName, transcript, error);
}

std::shared_ptr<ScriptFrontEnd> ScriptFrontEnd::fromText(const std::string& text, const std::string& programName,
                                                         std::shared_ptr<Transcript> transcript, std::string& error) {
    std::vector<ScriptLine> lines;
    if (!parseScript(text, programName, lines, error)) return nullptr;
    return std::make_shared<ScriptFrontEnd>(std::move(lines), std::move(transcript));
}

void ScriptFrontEnd::start() {
    transcript_->write("start");
    // The thread captures this, so finish or the destructor joins it before the object goes.
    thread_ = std::thread([this] { run(); });
}

void ScriptFrontEnd::dialogOpened(const DialogSnapshot& dialog) {
    {
        std::lock_guard lk(mu_);
        // Each opened dialog waits in pending_ for the next dialog line and is also kept in seen_.
        // Its controls' descriptions are stored so that controlChanged later reports only real
        // changes.
        pending_.push_back(dialog);
        seen_.push_back(dialog);
        for (const auto& c : dialog.controls) lastControl_[c.hwnd] = Transcript::describeControl(c);
        transcript_->dialogOpened(dialog);
    }
    cv_.notify_all();
}

void ScriptFrontEnd::dialogClosed(HWND dialog, const std::u16string& caption, INT_PTR result) {
    {
        std::lock_guard lk(mu_);
        closed_.insert(dialog);
        transcript_->write("close " + quoteText(caption) + " result " + std::to_string(result));
    }
    cv_.notify_all();
}

void ScriptFrontEnd::controlChanged(HWND, const ControlSnapshot& control) {
    std::lock_guard lk(mu_);
    std::string d = Transcript::describeControl(control);
    auto& last = lastControl_[control.hwnd];
    // Writes a change line only when the description differs from the one last recorded for that
    // control.
    if (last == d) return;
    last = d;
    transcript_->write("change " + d);
}

void ScriptFrontEnd::textDrawn(HWND hwnd, const std::u16string& text, const RECT&, UINT) {
    std::u16string caption;
    // The caption is read before mu_ is taken, so the window lock and mu_ are never held together
    // here. An identical redraw of the same text writes nothing.
    if (auto w = Manager::get().lockWindow(hwnd)) caption = w->text;
    std::lock_guard lk(mu_);
    auto& last = lastDrawn_[hwnd];
    if (last == text) return;
    last = text;
    transcript_->write("draw " + quoteText(caption) + " " + quoteText(text));
}

void ScriptFrontEnd::windowShown(HWND hwnd, bool shown) {
    std::u16string caption;
    bool minimized = false;
    {
        // The window lock is released at the end of this block, before mu_ is taken.
        auto w = Manager::get().lockWindow(hwnd);
        if (!w) return;
        caption = w->text;
        minimized = w->minimized;
        // A dialog shown normally is reported by its "open" line.
        if (w->kind == Kind::Dialog && shown && !minimized) return;
    }
    std::lock_guard lk(mu_);
    // A dialog that closed is hidden by its destruction; its "close" line says so.
    if (!shown && closed_.count(hwnd)) return;
    transcript_->write("window " + quoteText(caption) + (shown ? (minimized ? " minimized" : " shown") : " hidden"));
}

int ScriptFrontEnd::finish() {
    {
        std::lock_guard lk(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    // When called on the run thread itself, finish cannot join and reads the state as it stands.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    std::lock_guard lk(mu_);
    // A failure recorded by fail gives 3. Lines not reached give 4 and a message on stderr;
    // otherwise the result is 0.
    if (failed_) return 3;
    if (next_ < lines_.size()) {
        std::string msg =
            "script unfinished at line " + std::to_string(lines_[next_].number) + ": " + lines_[next_].source;
        transcript_->write("FAIL " + msg);
        std::fprintf(stderr, "VANTU_UI script: %s\n", msg.c_str());
        return 4;
    }
    transcript_->write("end");
    return 0;
}

std::vector<DialogSnapshot> ScriptFrontEnd::seen() const {
    std::lock_guard lk(mu_);
    return seen_;
}

std::string ScriptFrontEnd::failure() const {
    std::lock_guard lk(mu_);
    return failure_;
}

std::string ScriptFrontEnd::captionOf(HWND dialog) {
    auto w = Manager::get().lockWindow(dialog);
    // Empty for a window that is gone.
    return toUtf8(w ? w->text : u"");
}

void ScriptFrontEnd::fail(const std::string& message) {
    {
        // The failure is recorded and written under mu_, and failFast is called only after mu_ is
        // released.
        std::lock_guard lk(mu_);
        failed_ = true;
        failure_ = message;
        transcript_->write("FAIL " + message);
    }
    failFast("VANTU_UI script: " + message);
}

HWND ScriptFrontEnd::current() {
    std::lock_guard lk(mu_);
    // The newest bound dialog that has not closed, so an earlier dialog becomes current again when
    // later ones close. nullptr when none is open.
    for (auto it = bound_.rbegin(); it != bound_.rend(); ++it)
        if (!closed_.count(*it)) return *it;
    return nullptr;
}

void ScriptFrontEnd::settle(const ScriptLine& line, HWND dialog) {
    // Waits until the window manager reports the dialog settled, checking every 5 ms or when
    // notified. A queued dialog, the dialog closing, or the timeout_ deadline are failures; stop_
    // throws FrontEndFailure.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_);
    while (true) {
        {
            std::unique_lock lk(mu_);
            if (stop_) throw FrontEndFailure("stopped");
            // A dialog still pending here opened without a dialog line to match it.
            if (!pending_.empty()) {
                std::string other = toUtf8(pending_.front().caption);
                lk.unlock();
                fail("line " + std::to_string(line.number) + ": dialog \"" + other +
                     "\" opened, but the script expects '" + line.source + "'");
            }
            if (closed_.count(dialog)) {
                lk.unlock();
                fail("line " + std::to_string(line.number) + ": dialog \"" + captionOf(dialog) + "\" closed before '" +
                     line.source + "'");
            }
        }
        if (Manager::get().isSettled(dialog)) return;
        if (Clock::now() > deadline)
            fail("line " + std::to_string(line.number) + ": dialog \"" + captionOf(dialog) + "\" stayed busy; '" +
                 line.source + "' not done within " + std::to_string(timeout_) + " ms");
        std::unique_lock lk(mu_);
        cv_.wait_for(lk, std::chrono::milliseconds(5));
    }
}

ControlSnapshot ScriptFrontEnd::controlFor(const ScriptLine& line, HWND dialog, bool mustBeEnabled) {
    // The control must exist and be visible, and also enabled when the action would change it.
    HWND control = GetDlgItem(dialog, line.id);
    std::string where = "line " + std::to_string(line.number) + ": ";
    if (!control) fail(where + "dialog \"" + captionOf(dialog) + "\" has no control " + std::to_string(line.id));
    ControlSnapshot c = snapshotControl(control);
    if (!c.visible) fail(where + "control " + std::to_string(line.id) + " is hidden");
    if (mustBeEnabled && !c.enabled) fail(where + "control " + std::to_string(line.id) + " is disabled");
    return c;
}

void ScriptFrontEnd::step(const ScriptLine& line) {
    std::string where = "line " + std::to_string(line.number) + ": ";
    // timeout sets the wait limit for later lines and acts on no dialog.
    if (line.verb == "timeout") {
        timeout_ = line.milliseconds;
        return;
    }
    if (line.verb == "pause") {
        std::unique_lock lk(mu_);
        // pause waits the given time but wakes at once on stop.
        cv_.wait_for(lk, std::chrono::milliseconds(line.milliseconds), [&] { return stop_; });
        return;
    }
    if (line.verb == "dialog") {
        std::unique_lock lk(mu_);
        // Takes the oldest queued dialog, waiting up to timeout_ for one. Its caption must match
        // the line's text as a wildcard pattern.
        bool got = cv_.wait_for(lk, std::chrono::milliseconds(timeout_), [&] { return stop_ || !pending_.empty(); });
        if (stop_) throw FrontEndFailure("stopped");
        if (!got) {
            lk.unlock();
            fail(where + "no dialog opened within " + std::to_string(timeout_) + " ms (expected \"" +
                 echoed(line.text) + "\")");
        }
        DialogSnapshot d = pending_.front();
        pending_.pop_front();
        std::string caption = toUtf8(d.caption);
        if (!vantu::host::wildcardMatch(line.text, caption)) {
            lk.unlock();
            fail(where + "expected dialog \"" + echoed(line.text) + "\", but \"" + caption + "\" opened");
        }
        // A matched dialog becomes the newest bound one, and so the target of the following
        // actions.
        bound_.push_back(d.hwnd);
        lastTarget_ = d.hwnd;
        return;
    }
    if (line.verb == "wait") {
        // Waits for the dialog the script last acted on, which may already have closed.
        HWND dialog = lastTarget_ ? lastTarget_ : current();
        if (!dialog) fail(where + "no dialog is open for '" + line.source + "'");
        // The 0 of a bare wait means timeout_.
        int ms = line.milliseconds ? line.milliseconds : timeout_;
        std::unique_lock lk(mu_);
        // Succeeds when the dialog closes or another one opens; that one is left queued for the
        // next dialog line.
        bool got = cv_.wait_for(lk, std::chrono::milliseconds(ms),
                                [&] { return stop_ || closed_.count(dialog) || !pending_.empty(); });
        if (stop_) throw FrontEndFailure("stopped");
        if (!got) {
            lk.unlock();
            fail(where + "dialog \"" + captionOf(dialog) + "\" still open after " + std::to_string(ms) + " ms");
        }
        return;
    }
    // Actions go to the current dialog only after it settles, so nothing is sent or posted while
    // it is still busy.
    HWND dialog = current();
    if (!dialog) fail(where + "no dialog is open for '" + line.source + "'");
    lastTarget_ = dialog;
    settle(line, dialog);
    {
        std::lock_guard lk(mu_);
        // The action is written to the transcript before it is carried out.
        transcript_->write("action " + line.source);
    }
    if (line.verb == "click") {
        ControlSnapshot c = controlFor(line, dialog, true);
        postClick(c.hwnd);
    } else if (line.verb == "tick" || line.verb == "untick") {
        ControlSnapshot c = controlFor(line, dialog, true);
        bool want = line.verb == "tick";
        // tick and untick click only when the state differs, so repeating them changes nothing; a
        // radio button can only be ticked.
        if (c.role != "checkbox" && c.role != "radio")
            fail(where + "control " + std::to_string(line.id) + " is a " + c.role + ", not a check box");
        if (c.role == "radio" && !want) fail(where + "a radio button is unticked by ticking another");
        if (c.checked != want) postClick(c.hwnd);
    } else if (line.verb == "type") {
        ControlSnapshot c = controlFor(line, dialog, true);
        if (c.role != "edit") fail(where + "control " + std::to_string(line.id) + " is a " + c.role + ", not an edit");
        std::u16string text = fromUtf8(line.text);
        // The text is set synchronously, then EN_CHANGE is posted to the dialog as a user's edit
        // would notify it.
        SendMessageW(c.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(line.id), EN_CHANGE),
                     reinterpret_cast<LPARAM>(c.hwnd));
    } else if (line.verb == "select") {
        ControlSnapshot c = controlFor(line, dialog, true);
        if (c.role != "combo" && c.role != "listbox")
            fail(where + "control " + std::to_string(line.id) + " is a " + c.role + ", not a combo box");
        std::u16string want = fromUtf8(line.text);
        int index = -1;
        // An exact match wins. Only when there is none is the first case-insensitive match taken.
        for (size_t i = 0; i < c.items.size() && index < 0; ++i)
            if (c.items[i] == want) index = static_cast<int>(i);
        for (size_t i = 0; i < c.items.size() && index < 0; ++i)
            if (equalsNoCase(c.items[i], want)) index = static_cast<int>(i);
        if (index < 0)
            fail(where + "control " + std::to_string(line.id) + " has no entry \"" + echoed(line.text) + "\"");
        // The selection is set, then CBN_SELCHANGE is posted as a user's choice would notify it.
        SendMessageW(c.hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(line.id), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(c.hwnd));
    } else if (line.verb == "expect") {
        // expect compares once, right after settling, and, unlike the actions, does not require
        // the control to be visible or enabled.
        HWND control = GetDlgItem(dialog, line.id);
        if (!control) fail(where + "dialog \"" + captionOf(dialog) + "\" has no control " + std::to_string(line.id));
        ControlSnapshot c = snapshotControl(control);
        if (toUtf8(c.text) != line.text)
            fail(where + "control " + std::to_string(line.id) + " shows " + quoteText(c.text) + ", expected " + "\"" +
                 echoed(line.text) + "\"");
    } else if (line.verb == "await") {
        HWND control = GetDlgItem(dialog, line.id);
        if (!control) fail(where + "dialog \"" + captionOf(dialog) + "\" has no control " + std::to_string(line.id));
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_);
        // Polls the control's text every 5 ms until it equals the line's text. It fails after
        // timeout_ and throws on stop.
        for (std::u16string shown = snapshotControl(control).text; toUtf8(shown) != line.text;
             shown = snapshotControl(control).text) {
            if (Clock::now() >= deadline)
                fail(where + "control " + std::to_string(line.id) + " still shows " + quoteText(shown) + " after " +
                     std::to_string(timeout_) + " ms, awaited \"" + echoed(line.text) + "\"");
            std::unique_lock lk(mu_);
            if (cv_.wait_for(lk, std::chrono::milliseconds(5), [&] { return stop_; })) throw FrontEndFailure("stopped");
        }
    } else if (line.verb == "enter") {
        postKey(dialog, VK_RETURN);
    } else if (line.verb == "escape") {
        postKey(dialog, VK_ESCAPE);
    } else if (line.verb == "close") {
        // Refused for a dialog without a close box.
        if (!snapshotDialog(dialog).hasCloseBox) fail(where + "dialog \"" + captionOf(dialog) + "\" has no close box");
        postClose(dialog);
    }
}

void ScriptFrontEnd::run() {
    // A FrontEndFailure, such as the one the waits throw on stop, ends the thread without further
    // action.
    try {
        while (true) {
            ScriptLine line;
            {
                std::lock_guard lk(mu_);
                // Each line is copied under the lock, and next_ moves on only after its step
                // returns, so finish can name the line under way.
                if (stop_ || next_ >= lines_.size()) break;
                line = lines_[next_];
            }
            step(line);
            std::lock_guard lk(mu_);
            ++next_;
        }
        {
            std::lock_guard lk(mu_);
            if (stop_) return;
            // done_ is set under mu_ before the thread starts watching for dialogs after the
            // script's end.
            done_ = true;
        }
        // The script is done: any further dialog, or one left waiting, is a failure.
        auto idleSince = Clock::now();
        while (true) {
            std::unique_lock lk(mu_);
            cv_.wait_for(lk, std::chrono::milliseconds(50), [&] { return stop_ || !pending_.empty(); });
            if (stop_) return;
            if (!pending_.empty()) {
                std::string caption = toUtf8(pending_.front().caption);
                lk.unlock();
                fail("script ended, but dialog \"" + caption + "\" opened");
            }
            lk.unlock();
            HWND open = current();
            // A settled dialog still open more than 2 s after the script ended is a failure. A
            // busy dialog, or none at all, restarts the 2-second clock.
            if (open && Manager::get().isSettled(open)) {
                if (Clock::now() - idleSince > std::chrono::milliseconds(2000))
                    fail("script ended while dialog \"" + captionOf(open) + "\" is still open");
            } else {
                idleSince = Clock::now();
            }
        }
    } catch (const FrontEndFailure&) {
    }
}

}  // namespace vantu::ui
