#pragma once
// The channel over which a program this one starts may borrow its terminal. While a front end lends its terminal, each
// program started gets one end of a channel of its own, kept open across its start at the descriptor number that
// VANTU_TERMINAL names; nothing else holds that end. Without a lender the variable is taken out of the started
// program's environment, so that no program asks a lender that is not its starter.

#include <memory>
#include <string>

namespace vantu::proc {

inline constexpr const char* kTerminalChannelVariable = "VANTU_TERMINAL";

// The lending side, set by the front end that owns the terminal.
class TerminalLender {
public:
    virtual ~TerminalLender() = default;
    // The started program's end of a new channel (close-on-exec, 3 or above), or -1 for none.
    virtual int openChannel() = 0;
    // The start `childEnd` was opened for is over: the program's process id, or 0 when it did not start. The starter
    // closes its copy of `childEnd` afterwards.
    virtual void channelStarted(int childEnd, int pid) = 0;
};

// Null: none lends.
void setTerminalLender(std::shared_ptr<TerminalLender> lender);
std::shared_ptr<TerminalLender> terminalLender();

// A starter's side of one start: the channel for the program (none without a lender), closed when the object ends;
// a start never reported started counts as failed.
class TerminalChannelEnd {
public:
    TerminalChannelEnd();
    ~TerminalChannelEnd();
    TerminalChannelEnd(const TerminalChannelEnd&) = delete;
    TerminalChannelEnd& operator=(const TerminalChannelEnd&) = delete;

    // The descriptor the program keeps (the same number in the program), -1 for none.
    int fd() const { return fd_; }
    // "VANTU_TERMINAL=<fd>" for the program's environment; empty for none.
    std::string variable() const;
    // The program runs with this process id: the lender may answer it from now on.
    void started(int pid);

private:
    std::shared_ptr<TerminalLender> lender_;
    int fd_ = -1;
    bool reported_ = false;
};

}  // namespace vantu::proc
