#pragma once
// The terminal passed from a program on the terminal front end to a program it starts. The starter offers its
// terminal on a socket named by VANTU_TERMINAL (inherited by what it starts); a started program whose standard input
// and output are not a terminal asks there, receives the terminal's descriptors and holds the connection for as long
// as it draws. Meanwhile the starter draws nothing and reads no key; it takes the terminal back when the connection
// closes, which also happens when the borrower ends in any way.

#include <atomic>
#include <string>

namespace vantu::ui {

inline constexpr const char* kTerminalVariable = "VANTU_TERMINAL";

// The starter's side.
class TerminalOffer {
public:
    TerminalOffer() = default;
    ~TerminalOffer();
    TerminalOffer(const TerminalOffer&) = delete;
    TerminalOffer& operator=(const TerminalOffer&) = delete;

    // Listens on a socket of a name nobody can foresee and names it in VANTU_TERMINAL for the programs started
    // from now on. Call before other threads run: it changes the environment.
    bool open(std::string& error);
    void close();
    // A request that waits, from a process of this user: its connection, else -1. Never blocks.
    int takeRequest();
    // Sends the terminal's descriptors over the connection.
    static bool grant(int connection, int input, int output);
    // Returns when the borrower closes the connection (or ends), or when `running` turns false.
    static void waitUntilReturned(int connection, const std::atomic<bool>& running);

private:
    int listener_ = -1;
};

// The borrower's side: whether a starter offers its terminal.
bool terminalOffered();

// Asks the starter for its terminal and waits until it is handed over: the input and output descriptors and the
// connection, to be closed when the terminal is given back.
struct TerminalLease {
    int input = -1;
    int output = -1;
    int connection = -1;
};
bool borrowTerminal(TerminalLease& lease, std::string& error);
void giveBack(TerminalLease& lease);

}  // namespace vantu::ui
