#include "platform/ui/frontend/TerminalHandover.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace vantu::ui {

namespace {

constexpr char kGrant = 'T';

// An abstract socket name: no file is left behind, and the random part keeps others from taking the name first.
bool addressOf(const std::string& name, sockaddr_un& address, socklen_t& length) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (name.empty() || name.size() + 1 > sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

}  // namespace

TerminalOffer::~TerminalOffer() { close(); }

bool TerminalOffer::open(std::string& error) {
    if (listener_ >= 0) return true;
    std::random_device random;
    static const char digits[] = "0123456789abcdef";
    std::string name = "vantu-terminal-" + std::to_string(::getpid()) + "-";
    for (int i = 0; i < 16; ++i) name += digits[random() & 15];
    sockaddr_un address;
    socklen_t length = 0;
    addressOf(name, address, length);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 4) != 0) {
        error = std::string("the terminal cannot be offered: ") + std::strerror(errno);
        close();
        return false;
    }
    ::setenv(kTerminalVariable, name.c_str(), 1);
    return true;
}

void TerminalOffer::close() {
    if (listener_ < 0) return;
    ::close(listener_);
    listener_ = -1;
}

int TerminalOffer::takeRequest() {
    if (listener_ < 0) return -1;
    for (;;) {
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return -1;
        // Only a program of the same user gets the terminal.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid())
            return connection;
        ::close(connection);
    }
}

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
    const char* name = std::getenv(kTerminalVariable);
    sockaddr_un address;
    socklen_t length = 0;
    if (!name || !addressOf(name, address, length)) {
        error = "no terminal is offered";
        return false;
    }
    int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0 || ::connect(connection, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        error = std::string("the starter's terminal cannot be reached: ") + std::strerror(errno);
        if (connection >= 0) ::close(connection);
        return false;
    }
    char byte = 0;
    iovec part{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    do {
        received = ::recvmsg(connection, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (received != 1 || byte != kGrant || !header || header->cmsg_level != SOL_SOCKET ||
        header->cmsg_type != SCM_RIGHTS || header->cmsg_len != CMSG_LEN(2 * sizeof(int))) {
        error = "the starter did not hand its terminal over";
        ::close(connection);
        return false;
    }
    int descriptors[2];
    std::memcpy(descriptors, CMSG_DATA(header), sizeof descriptors);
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

void giveBack(TerminalLease& lease) {
    for (int* fd : {&lease.input, &lease.output, &lease.connection}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

}  // namespace vantu::ui
