#pragma once

// A tmux server of its own for one test, to run a program on the terminal front end, read what it draws and answer
// it with keys. The server, and everything it runs, ends with the object.

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>

namespace vantu::test {

class TmuxSession {
public:
    // Whether tmux is installed; tests skip without it.
    static bool available();

    // name: the start of the server's socket name; the process id and a serial make it unique.
    explicit TmuxSession(const std::string& name);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Runs command (a shell command line, as it stands between double quotes) in a detached window of the given size.
    bool start(int cols, int lines, const std::string& command);
    // Ends the server at once; the destructor does it when not done before.
    void end();
    // What the window shows now, a line per row.
    std::string screen();
    // The same with the colours and attributes as escape sequences (SGR) where they change.
    std::string screenWithAttributes();
    // The cursor's column and row.
    std::pair<int, int> cursor();
    // Waits (real time) until every text is on the screen; returns the last screen seen.
    std::string waitFor(std::initializer_list<const char*> texts, std::chrono::seconds timeout);
    // Sends one key, named as tmux send-keys names it ("Enter", "Tab", "NPage").
    void sendKey(const std::string& key);
    void resize(int cols, int lines);

private:
    std::string tmux_;  // the tmux command with its socket, ending in a space
    bool ended_ = false;
};

}  // namespace vantu::test
