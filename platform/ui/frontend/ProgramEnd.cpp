#include "platform/ui/frontend/ProgramEnd.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/wm/FrontEnd.h"
#include "platform/win/DebugApi.h"

namespace vantu::ui {

namespace {

// The status of a program whose display went away, as the graphical front end ends it without a handler.
constexpr int kDisplayLostStatus = 3;

enum class Cause { None, Signal, DisplayLost };

struct EndState {
    // Held while the handler is set, cleared or called.
    std::mutex mu;
    std::function<void()> handler;
    std::atomic<Cause> cause{Cause::None};
    std::atomic<int> signal{0};
};
EndState& state() {
    static auto* s = new EndState();
    return *s;
}

// The signal handler's only work: the signal's number into the pipe the end thread reads.
int g_signalPipe[2] = {-1, -1};

const sigset_t& endSignals() {
    static const sigset_t set = [] {
        sigset_t s;
        sigemptyset(&s);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&s, sig);
        return s;
    }();
    return set;
}

void onSignal(int sig) {
    const int saved = errno;
    const char number = static_cast<char>(sig);
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &number, 1);
    errno = saved;
}

// Takes the front end away from the window manager. Destroyed, it gives the terminal back (or closes its display);
// a front end whose display broke is kept as it is, since its thread is parked inside the X library.
void dropFrontEnd(bool destroy) {
    std::shared_ptr<FrontEnd> fe = frontEnd();
    if (!fe) return;
    setFrontEnd(nullptr);
    if (!destroy) {
        static auto* kept = new std::shared_ptr<FrontEnd>();
        *kept = std::move(fe);
    }
}

[[noreturn]] void raiseByDefault(int sig) {
    runEmergencyHooks();
    ::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(sig);
    _exit(128 + sig);
}

// A step that must finish takes the request; otherwise the program ends at once, by the signal itself.
void takeSignal(int sig) {
    auto& s = state();
    Cause none = Cause::None;
    // One request is enough: a second signal while the step finishes changes nothing.
    if (!s.cause.compare_exchange_strong(none, Cause::Signal)) return;
    s.signal.store(sig);
    // Destroyed outside the lock: a front end's thread may wait for the dialogs' thread, which may be clearing the
    // handler.
    dropFrontEnd(true);
    std::unique_lock lk(s.mu);
    if (!s.handler) {
        lk.unlock();
        raiseByDefault(sig);
    }
    OutputDebugStringA(
        ("signal " + std::to_string(sig) + " taken as a Cancel: the step under way finishes first\n").c_str());
    s.handler();
}

void endThread() {
    // The one thread that takes the signals.
    ::pthread_sigmask(SIG_UNBLOCK, &endSignals(), nullptr);
    for (;;) {
        char number = 0;
        const ssize_t n = ::read(g_signalPipe[0], &number, 1);
        if (n == 1) {
            takeSignal(number);
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

}  // namespace

void catchEndSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) return;
        // Blocked here, and so in every thread started from now on and in the programs they start: a terminal's
        // signal to the whole process group ends none of those programs (they get the default actions, and only
        // an end by the process id, which is not a signal they can block, ends them).
        ::pthread_sigmask(SIG_BLOCK, &endSignals(), nullptr);
        struct sigaction action {};
        action.sa_handler = onSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
        std::thread(endThread).detach();
    });
}

void setEndHandler(std::function<void()> handler) {
    auto& s = state();
    std::lock_guard lk(s.mu);
    s.handler = std::move(handler);
}

bool endRequested() { return state().cause.load() != Cause::None; }

bool requestEndForLostDisplay() {
    auto& s = state();
    std::lock_guard lk(s.mu);
    if (!s.handler) return false;
    Cause none = Cause::None;
    if (!s.cause.compare_exchange_strong(none, Cause::DisplayLost)) return false;
    dropFrontEnd(false);
    OutputDebugStringA("the display was lost: the step under way finishes first\n");
    s.handler();
    return true;
}

void endAsRequested() {
    auto& s = state();
    switch (s.cause.load()) {
        case Cause::Signal:
            raiseByDefault(s.signal.load());
        case Cause::DisplayLost:
            runEmergencyHooks();
            _exit(kDisplayLostStatus);
        case Cause::None:
            return;
    }
}

}  // namespace vantu::ui
