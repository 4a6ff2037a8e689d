// The starter's side of lending the terminal: a request over a started program's channel is granted only to that
// program running as the starter's user; anything else closes the channel.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/proc/TerminalChannel.h"
#include "platform/ui/frontend/TerminalHandover.h"
#include "tests/support/WaitUntil.h"

namespace {

using vantu::proc::TerminalChannelEnd;
using vantu::ui::TerminalOffer;

constexpr uid_t kNobody = 65534;

enum class Sender { kStartedProgram, kOtherProcess, kOtherUser, kStartFailed };

struct RequestCase {
    const char* name;
    Sender sender;
    bool granted;
};

// Forks the process that asks over `channel`: it keeps only that descriptor, asks, and ends with 0 when the
// terminal's descriptors came, 1 when the channel closed instead.
pid_t forkRequester(int channel, bool asNobody) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != channel) ::close(fd);
    if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
    const char request = 'R';
    if (::send(channel, &request, 1, MSG_NOSIGNAL) != 1) ::_exit(1);
    char byte = 0;
    ::_exit(::recv(channel, &byte, 1, 0) == 1 ? 0 : 1);
}

class TerminalRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(TerminalRequest, OnlyTheStartedProgramOfTheSameUserGetsTheTerminal) {
    const auto& c = GetParam();
    if (c.sender == Sender::kOtherUser && ::geteuid() != 0) GTEST_SKIP() << "needs root to ask as another user";
    TerminalOffer offer;
    offer.open();
    pid_t requester = 0;
    {
        TerminalChannelEnd end;
        ASSERT_GE(end.fd(), 3);
        EXPECT_EQ(end.variable(), "VANTU_TERMINAL=" + std::to_string(end.fd()));
        requester = forkRequester(end.fd(), c.sender == Sender::kOtherUser);
        ASSERT_GT(requester, 0);
        // The start the channel was made for: the requester's, or (asked by another) this process's own.
        if (c.sender == Sender::kOtherProcess) end.started(::getpid());
        if (c.sender == Sender::kStartedProgram || c.sender == Sender::kOtherUser) end.started(requester);
    }
    bool granted = false;
    int status = -1;
    EXPECT_TRUE(vantu::test::waitUntil(
        [&] {
            if (int connection = offer.takeRequest(); connection >= 0) {
                granted = true;
                EXPECT_TRUE(TerminalOffer::grant(connection, 0, 1));
                ::close(connection);
            }
            return ::waitpid(requester, &status, WNOHANG) == requester;
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(granted, c.granted);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.granted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Senders, TerminalRequest,
                         ::testing::Values(RequestCase{"StartedProgram", Sender::kStartedProgram, true},
                                           RequestCase{"OtherProcess", Sender::kOtherProcess, false},
                                           RequestCase{"OtherUser", Sender::kOtherUser, false},
                                           RequestCase{"StartFailed", Sender::kStartFailed, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalOffer, ProgramsStartedOnceTheOfferClosedGetNoChannel) {
    TerminalOffer offer;
    offer.open();
    {
        TerminalChannelEnd end;
        EXPECT_GE(end.fd(), 3);
    }
    offer.close();
    TerminalChannelEnd end;
    EXPECT_EQ(end.fd(), -1);
    EXPECT_EQ(end.variable(), "");
    EXPECT_EQ(offer.takeRequest(), -1);
}

}  // namespace
