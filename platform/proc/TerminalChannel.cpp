/*
 * Keeps the process-wide lender behind a mutex. Each TerminalChannelEnd copies the lender current
 * at its construction, so a later setTerminalLender does not affect a start already under way. An
 * end reports its start to that lender at most once: with the pid from started, or with 0 from the
 * destructor. It then closes its descriptor.
 */
#include "platform/proc/TerminalChannel.h"

#include <unistd.h>

#include <mutex>

namespace vantu::proc {

namespace {

std::mutex& lenderMutex() {
    static auto* mu = new std::mutex;
    return *mu;
}

std::shared_ptr<TerminalLender>& currentLender() {
    static auto* lender = new std::shared_ptr<TerminalLender>;
    return *lender;
}

}  // namespace

void setTerminalLender(std::shared_ptr<TerminalLender> lender) {
    std::lock_guard lk(lenderMutex());
    currentLender() = std::move(lender);
}

std::shared_ptr<TerminalLender> terminalLender() {
    std::lock_guard lk(lenderMutex());
    return currentLender();
}

TerminalChannelEnd::TerminalChannelEnd() : lender_(terminalLender()) {
    if (lender_) fd_ = lender_->openChannel();
}

TerminalChannelEnd::~TerminalChannelEnd() {
    // No lender, or openChannel gave -1: there is nothing to report or close.
    if (fd_ < 0) return;
    if (!reported_) lender_->channelStarted(fd_, 0);
    ::close(fd_);
}

void TerminalChannelEnd::started(int pid) {
    if (fd_ < 0 || reported_) return;
    reported_ = true;
    lender_->channelStarted(fd_, pid);
}

std::string TerminalChannelEnd::variable() const {
    if (fd_ < 0) return {};
    return std::string(kTerminalChannelVariable) + "=" + std::to_string(fd_);
}

}  // namespace vantu::proc
