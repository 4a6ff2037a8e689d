/*
 * Drives tmux through shell commands, each prefixed by tmux_, which selects a private server by
 * socket name. start creates a detached session called "test" that every later command targets.
 * screen, cursor and waitFor read that pane through popen, sendKey and resize act on it, and end
 * kills the whole server. The server is killed at most once, guarded by ended_.
 */
#include "tests/support/TmuxSession.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/WaitUntil.h"

namespace vantu::test {

namespace {

// Returns everything the command printed on stdout, or an empty string if popen fails.
std::string output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

}  // namespace

// command -v exits with 0 only when tmux is found on PATH.
bool TmuxSession::available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::string& name) {
    // The counter gives two sessions made in one process different sockets, e.g. "name-4711-1"
    // then "name-4711-2".
    static int serial = 0;
    tmux_ = "tmux -L " + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + " ";
}

TmuxSession::~TmuxSession() { end(); }

bool TmuxSession::start(int cols, int lines, const std::string& command) {
    // -f /dev/null skips any user configuration, so the window size and key handling stay
    // predictable. The command is placed between double quotes as given.
    std::string line = tmux_ + "-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " +
                       std::to_string(lines) + " -s test \"" + command + "\"";
    return std::system(line.c_str()) == 0;
}

void TmuxSession::end() {
    // The guard lets the destructor run after an explicit end without calling kill-server again.
    if (ended_) return;
    ended_ = true;
    std::system((tmux_ + "kill-server 2>/dev/null").c_str());
}

std::string TmuxSession::screen() { return output(tmux_ + "capture-pane -p -t test 2>/dev/null"); }

std::string TmuxSession::screenWithAttributes() { return output(tmux_ + "capture-pane -p -e -t test 2>/dev/null"); }

std::pair<int, int> TmuxSession::cursor() {
    std::string at = output(tmux_ + "display-message -p -t test '#{cursor_x} #{cursor_y}' 2>/dev/null");
    int x = -1, y = -1;
    // With no server or pane the output does not parse, and both values come back as -1.
    if (std::sscanf(at.c_str(), "%d %d", &x, &y) != 2) return {-1, -1};
    return {x, y};
}

std::string TmuxSession::waitFor(std::initializer_list<const char*> texts, std::chrono::seconds timeout) {
    std::string s;
    // Polls the screen every 50 ms. The last capture is returned even on timeout, so callers check
    // it for the texts themselves.
    waitUntil(
        [&] {
            s = screen();
            for (const char* t : texts)
                if (s.find(t) == std::string::npos) return false;
            return true;
        },
        timeout, std::chrono::milliseconds(50));
    return s;
}

// The key name is appended unquoted, so tmux receives it as its own argument.
void TmuxSession::sendKey(const std::string& key) { std::system((tmux_ + "send-keys -t test " + key).c_str()); }

void TmuxSession::resize(int cols, int lines) {
    std::system((tmux_ + "resize-window -t test -x " + std::to_string(cols) + " -y " + std::to_string(lines)).c_str());
}

}  // namespace vantu::test
