#pragma once
// The terminal passed from a program on the terminal front end to a program it starts. While the starter offers its
// terminal, each program it starts holds one end of a channel of its own (platform/proc/TerminalChannel.h), named by
// VANTU_TERMINAL. A started program whose standard input and output are not a terminal asks over that channel,
// receives the terminal's descriptors and holds the channel for as long as it draws. Meanwhile the starter draws
// nothing and reads no key; it takes the terminal back when the channel closes, which also happens when the borrower
// ends in any way.
//
// Each side checks the other: the borrower takes the terminal only from its own starter running as its own user, and
// the starter hands it only to the program the channel was made for, running as the starter's user.

#include <atomic>
#include <memory>
#include <string>

#include "platform/proc/TerminalChannel.h"

namespace vantu::ui {

inline constexpr const char* kTerminalVariable = vantu::proc::kTerminalChannelVariable;

// The starter's side.
class TerminalOffer {
public:
    TerminalOffer() = default;
    ~TerminalOffer();
    TerminalOffer(const TerminalOffer&) = delete;
    TerminalOffer& operator=(const TerminalOffer&) = delete;

    // Gives each program started from now on a channel to ask on.
    void open();
    // No program started from now on gets one; those given are closed.
    void close();
    // A request of a started program over its own channel: the channel, to grant on and then wait on, else -1.
    // Requests of another process or user are refused (their channel closed). Never blocks.
    int takeRequest();
    // Sends the terminal's descriptors over the channel.
    static bool grant(int connection, int input, int output);
    // Returns when the borrower closes the channel (or ends), or when `running` turns false.
    static void waitUntilReturned(int connection, const std::atomic<bool>& running);

private:
    class Channels;
    std::shared_ptr<Channels> channels_;
};

// The borrower's side: whether a starter offers its terminal.
bool terminalOffered();

// Asks the starter for its terminal and waits until it is handed over: the input and output descriptors and the
// channel, to be closed when the terminal is given back. Takes the variable out of this program's environment.
struct TerminalLease {
    int input = -1;
    int output = -1;
    int connection = -1;
};
bool borrowTerminal(TerminalLease& lease, std::string& error);
// Whether the starter that lent the terminal has ended (its end of the channel closed). Never blocks.
bool lenderGone(const TerminalLease& lease);
void giveBack(TerminalLease& lease);

}  // namespace vantu::ui
