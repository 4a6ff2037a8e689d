/*
 * Implements both sides of handing a terminal over Unix stream socket pairs. On the starter's
 * side, open installs a Channels object as the process-wide terminal lender. openChannel then
 * makes one pair per program start, and channelStarted records the program's process id or drops
 * the pair. takeRequest polls the pairs without blocking and checks the sender's credentials,
 * grant sends the two descriptors, and waitUntilReturned blocks until the channel ends. On the
 * borrower's side, borrowTerminal checks the inherited channel's peer, sends a request byte and
 * receives two terminal descriptors; lenderGone and giveBack serve the lease afterwards.
 */
#include "platform/ui/frontend/TerminalHandover.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace vantu::ui {

namespace {

// Each message is one byte: the borrower sends kRequest, and the starter answers with kGrant
// carrying the descriptors.
constexpr char kRequest = 'R';
constexpr char kGrant = 'T';

// Resetting to -1 means a second call on the same variable closes nothing.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

// The channels of the programs started while the terminal is offered, one per start.
class TerminalOffer::Channels : public vantu::proc::TerminalLender {
public:
    // Returns the end the program inherits, or -1 once closeAll has run or when any step fails,
    // with every descriptor made here closed again. SO_PASSCRED makes each received message carry
    // its sender's credentials. O_NONBLOCK keeps the recvmsg in takeRequest from waiting.
    int openChannel() override {
        std::lock_guard lk(mu_);
        if (closed_) return -1;
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
        // The request carries its sender's process and user, checked against the start.
        const int on = 1;
        int child = fds[1];
        // F_DUPFD_CLOEXEC takes the lowest free number from 3 up; if it fails, child is -1 and the
        // original is already closed, which the check below handles.
        if (child < 3) {
            // The program's descriptors 0 to 2 are its standard ones.
            child = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 3);
            ::close(fds[1]);
        }
        if (child < 0 || ::setsockopt(fds[0], SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
            ::fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0) {
            ::close(fds[0]);
            if (child >= 0) ::close(child);
            return -1;
        }
        // A pid of -1 marks a program not started yet; takeRequest skips such entries.
        entries_.push_back({fds[0], child, -1});
        return child;
    }

    // Only an entry with this child end that is still starting matches; an unknown end changes
    // nothing. A positive pid is recorded and the child end is forgotten. Any other pid is a
    // failed start, so this side's end is closed and the entry dropped.
    void channelStarted(int childEnd, int pid) override {
        std::lock_guard lk(mu_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->childEnd != childEnd || it->pid != -1) continue;
            if (pid > 0) {
                it->pid = pid;
                it->childEnd = -1;
            } else {
                ::close(it->own);
                entries_.erase(it);
            }
            return;
        }
    }

    // Walks the entries once and returns the first granted connection. Entries that ended, sent
    // something else or failed the check are closed and erased on the way. The index only advances
    // past kept entries, since an erase moves the next one into slot i. Example: with [A starting,
    // B asking], A is skipped at i=0, then B at i=1 is erased and returned.
    int takeRequest() {
        std::lock_guard lk(mu_);
        for (size_t i = 0; i < entries_.size();) {
            Entry& e = entries_[i];
            // A program still starting may ask already; its request waits until its process id is known.
            if (e.pid <= 0) {
                ++i;
                continue;
            }
            char byte = 0;
            iovec part{&byte, 1};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            ssize_t n = ::recvmsg(e.own, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
            // Nothing to read yet: the entry stays. n == 0 (the program closed its end) and any
            // other error fall through and drop it.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                ++i;
                continue;
            }
            bool granted = false;
            if (n == 1 && byte == kRequest) {
                const cmsghdr* header = CMSG_FIRSTHDR(&message);
                ucred sender{};
                if (header && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS &&
                    header->cmsg_len == CMSG_LEN(sizeof sender)) {
                    std::memcpy(&sender, CMSG_DATA(header), sizeof sender);
                    // The credentials must name the very process recorded by channelStarted and
                    // this process's effective user.
                    granted = sender.pid == e.pid && sender.uid == ::geteuid();
                }
            }
            // Ended, refused or taken: the entry goes either way.
            const int own = e.own;
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            if (granted) {
                ::fcntl(own, F_SETFL, 0);
                return own;
            }
            ::close(own);
        }
        return -1;
    }

    // After this, openChannel hands out nothing; programs already started see their channels
    // closed.
    void closeAll() {
        std::lock_guard lk(mu_);
        closed_ = true;
        for (Entry& e : entries_) ::close(e.own);
        entries_.clear();
    }

private:
    struct Entry {
        int own;       // this process's end
        int childEnd;  // the program's end while it starts, else -1
        int pid;       // the program's process id once started, else -1
    };
    std::mutex mu_;
    std::vector<Entry> entries_;
    bool closed_ = false;
};

TerminalOffer::~TerminalOffer() { close(); }

void TerminalOffer::open() {
    // A second open keeps the existing channels.
    if (channels_) return;
    channels_ = std::make_shared<Channels>();
    vantu::proc::setTerminalLender(channels_);
}

void TerminalOffer::close() {
    if (!channels_) return;
    // Clears the lender only if it is still this offer's, leaving any other installed lender in
    // place.
    if (vantu::proc::terminalLender() == channels_) vantu::proc::setTerminalLender(nullptr);
    channels_->closeAll();
    channels_.reset();
}

int TerminalOffer::takeRequest() { return channels_ ? channels_->takeRequest() : -1; }

// True only if the byte, with its two descriptors attached, was sent; the caller's descriptors
// stay open. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool TerminalOffer::grant(int connection, int input, int output) {
    char byte = kGrant;
    iovec part{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(2 * sizeof(int));
    const int descriptors[2] = {input, output};
    std::memcpy(CMSG_DATA(header), descriptors, sizeof descriptors);
    ssize_t sent;
    do {
        sent = ::sendmsg(connection, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == 1;
}

void TerminalOffer::waitUntilReturned(int connection, const std::atomic<bool>& running) {
    while (running) {
        pollfd entry{connection, POLLIN, 0};
        // Waits in steps of 50 ms, so `running` turning false is seen within about that long;
        // bytes read are discarded.
        int ready = ::poll(&entry, 1, 50);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0) continue;
        char byte;
        ssize_t n = ::recv(connection, &byte, 1, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
}

bool terminalOffered() {
    const char* name = std::getenv(kTerminalVariable);
    return name && *name;
}

bool borrowTerminal(TerminalLease& lease, std::string& error) {
    // The descriptor number the starter left open for this program.
    const char* name = std::getenv(kTerminalVariable);
    char* end = nullptr;
    errno = 0;
    // Only digits are taken, so a sign or blank that strtol would accept is refused. "7" passes,
    // while "2", "7x" and an empty value end as "no terminal is offered".
    const long number = name && *name >= '0' && *name <= '9' ? std::strtol(name, &end, 10) : -1;
    if (number < 3 || number > INT_MAX || errno != 0 || *end != '\0') {
        error = "no terminal is offered";
        return false;
    }
    int connection = static_cast<int>(number);
    // Fails on a number that is not open. Close-on-exec keeps the channel out of programs this one
    // starts.
    if (::fcntl(connection, F_SETFD, FD_CLOEXEC) != 0) {
        error = "the starter's terminal cannot be reached";
        return false;
    }
    int domain = 0, type = 0;
    ucred peer{};
    socklen_t size = sizeof domain;
    bool channel = ::getsockopt(connection, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 && domain == AF_UNIX;
    size = sizeof type;
    channel = channel && ::getsockopt(connection, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
    size = sizeof peer;
    channel = channel && ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    if (!channel) {
        error = "the starter's terminal cannot be reached";
        return false;
    }
    // Only the program's own starter, of its own user, may lend it a terminal.
    if (peer.pid != ::getppid() || peer.uid != ::geteuid()) {
        ::close(connection);
        error = peer.uid != ::geteuid() ? "the terminal is offered by another user"
                                        : "the terminal is not offered by this program's starter";
        return false;
    }
    ssize_t sent;
    do {
        sent = ::send(connection, &kRequest, 1, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    char byte = 0;
    iovec part{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received = -1;
    // Blocks until the starter answers; a closed channel gives 0 and ends in the error below.
    if (sent == 1) {
        do {
            received = ::recvmsg(connection, &message, MSG_CMSG_CLOEXEC);
        } while (received < 0 && errno == EINTR);
    }
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (received != 1 || byte != kGrant || !header || header->cmsg_level != SOL_SOCKET ||
        header->cmsg_type != SCM_RIGHTS || header->cmsg_len != CMSG_LEN(2 * sizeof(int))) {
        error = "the starter did not hand its terminal over";
        ::close(connection);
        return false;
    }
    int descriptors[2];
    std::memcpy(descriptors, CMSG_DATA(header), sizeof descriptors);
    // Anything but two terminals is refused, and every received descriptor is closed.
    if (!::isatty(descriptors[0]) || !::isatty(descriptors[1])) {
        ::close(descriptors[0]);
        ::close(descriptors[1]);
        ::close(connection);
        error = "the starter's terminal is no terminal";
        return false;
    }
    lease.input = descriptors[0];
    lease.output = descriptors[1];
    lease.connection = connection;
    return true;
}

bool lenderGone(const TerminalLease& lease) {
    if (lease.connection < 0) return false;
    pollfd entry{lease.connection, POLLIN, 0};
    // A zero timeout keeps this from blocking; nothing readable means the starter is still there.
    if (::poll(&entry, 1, 0) <= 0) return false;
    if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    // The starter sends nothing after the grant: what is readable is the end of the channel.
    char byte;
    // MSG_PEEK leaves any byte in place; only end of channel (0) counts as gone.
    return ::recv(lease.connection, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void giveBack(TerminalLease& lease) {
    // Closing the connection is what the starter's waitUntilReturned sees as the terminal given
    // back.
    for (int* fd : {&lease.input, &lease.output, &lease.connection}) closeFd(*fd);
}

}  // namespace vantu::ui
