/*
 * Runs a subclass's threadMain on a std::thread in stages. run performs the starting stage on the
 * caller's thread. The new thread then registers with its manager, runs the body only if
 * registering succeeded, always runs the terminate stage, and finally sets exited_. State, id and
 * priority live in atomics so other threads read them without locks. The owner ends with
 * waitUntilFinished, whose join lets the object be destroyed.
 */
#include "Y4Foundation/Y4Thread.h"

#include <cstdio>
#include <system_error>

#include "Y4Foundation/Y4Assert.h"
#include "Y4Foundation/Y4NotificationCenter.h"
#include "Y4Foundation/Y4ThreadManager.h"
#include "platform/win/SyncApi.h"

namespace Zorv {

const Y4String Y4ThreadStartingNotification(u"Y4ThreadStartingNotification");
const Y4String Y4ThreadStartedNotification(u"Y4ThreadStartedNotification");
const Y4String Y4ThreadFinishedNotification(u"Y4ThreadFinishedNotification");
const Y4String Y4ThreadTerminatedNotification(u"Y4ThreadTerminatedNotification");
const Y4String Y4ThreadRegisteredNotification(u"Y4ThreadRegisteredNotification");
const Y4String Y4ThreadUnregisteredNotification(u"Y4ThreadUnregisteredNotification");

Y4Thread::Y4Thread(const Y4String& name, Y4ThreadManager* manager)
    : name_(name), manager_(manager ? manager : &Y4ThreadManager::defaultManager()) {}

Y4Thread::~Y4Thread() {
    if (!handle_.joinable()) return;
    // Destroyed from its own thread, where join would throw std::system_error, so the thread is
    // detached instead.
    if (handle_.get_id() == std::this_thread::get_id()) {
        handle_.detach();
        return;
    }
    Y4ASSERT(exited_.load(), u"a Y4Thread is destroyed while its thread runs; stop it and waitUntilFinished first");
    handle_.join();
}

void Y4Thread::setState(int state) {
    stateLock_.lock();
    state_.store(state);
    stateLock_.unlock();
}

void Y4Thread::post(const Y4String& name) {
    Y4NotificationCenter::defaultCenter().postNotification(Y4Notification(name, this, 0));
}

bool Y4Thread::run(bool waitUntilStarted) {
    if (handle_.joinable()) {
        // A second thread on one object would share its state; an earlier run is joined once it has ended.
        if (isRunning()) return false;
        handle_.join();
    }
    // Runs on the caller's thread; if it fails, state returns to idle and no thread is started.
    if (!safeInvoke(&Y4Thread::startingStage)) {
        setState(kIdle);
        return false;
    }
    // Cleared before the thread exists, so from here the destructor's assertion treats the object
    // as in use.
    exited_.store(false);
    try {
        handle_ = std::thread(&Y4Thread::threadEntry, this);
    } catch (const std::system_error& e) {
        std::string name = name_.toUtf8();
        std::printf("Y4Thread::run Failed %s(%d)\n", name.c_str(), e.code().value());
        std::fflush(stdout);
        setState(kIdle);
        return false;
    }
    handleRecorded_.store(true);
    // Spins until bodyStage sets kRunning, or until terminateStage sets kIdle after a failed
    // registration.
    if (waitUntilStarted) {
        while (state_.load() == kStarting) SwitchToThread();
    }
    return true;
}

void Y4Thread::startingStage() {
    setState(kStarting);
    threadWillStart();
    post(Y4ThreadStartingNotification);
}

void Y4Thread::threadEntry() {
    // A failed registration skips the body, but terminate still runs, so the thread always ends
    // idle and unregistered.
    if (safeInvoke(&Y4Thread::registerStage)) {
        safeInvoke(&Y4Thread::bodyStage);
    }
    safeInvoke(&Y4Thread::terminateStage);
    exited_.store(true);
}

void Y4Thread::registerStage() {
    // Set before addThread; once state leaves kStarting, this nonzero id is what keeps isRunning
    // true.
    threadId_.store(GetCurrentThreadId());
    manager_->addThread(this);
    // Affinity and priority are recorded for the new thread; the host's scheduler is left alone.
    appliedPriority_.store(priorityLevel(priority_.load(), priorityMode_.load()));
}

void Y4Thread::bodyStage() {
    threadDidStart();
    post(Y4ThreadStartedNotification);
    setState(kRunning);
    threadMain();
    setState(kFinished);
    threadDidFinish();
    post(Y4ThreadFinishedNotification);
}

void Y4Thread::terminateStage() {
    // isRunning stays true until threadId_ is cleared below; the hook and post after that run once
    // it has turned false.
    setState(kIdle);
    manager_->removeThread(this);
    threadId_.store(0);
    threadDidTerminate();
    post(Y4ThreadTerminatedNotification);
}

void Y4Thread::stop() {
    // Only asks; the subclass's hook must make threadMain return.
    if (isRunning()) threadStopRequested();
}

bool Y4Thread::isRunning() const { return state_.load() == kStarting || threadId_.load() != 0; }

void Y4Thread::waitUntilFinished() {
    if (!handleRecorded_.load()) return;
    while (isRunning()) Sleep(10);
    // The terminate stage still runs its hook and posts after isRunning turned false: only the join tells that the
    // thread has let go of this object.
    if (handle_.joinable()) handle_.join();
    handleRecorded_.store(false);
}

// Mode 1 uses the higher table and any other mode the lower. Priority 75 gives HIGHEST in mode 1
// and NORMAL otherwise; priority 0 gives NORMAL or LOWEST.
int Y4Thread::priorityLevel(std::uint32_t priority, int mode) {
    if (mode == 1) {
        if (priority >= 99) return THREAD_PRIORITY_TIME_CRITICAL;
        if (priority >= 50) return THREAD_PRIORITY_HIGHEST;
        if (priority >= 1) return THREAD_PRIORITY_ABOVE_NORMAL;
        return THREAD_PRIORITY_NORMAL;
    }
    if (priority >= 99) return THREAD_PRIORITY_ABOVE_NORMAL;
    if (priority >= 50) return THREAD_PRIORITY_NORMAL;
    if (priority >= 1) return THREAD_PRIORITY_BELOW_NORMAL;
    return THREAD_PRIORITY_LOWEST;
}

void Y4Thread::applyPriority(std::uint32_t priority, int mode) {
    priority_.store(priority);
    priorityMode_.store(mode);
    // With no thread running, only the inputs are stored, and registerStage derives the level from
    // them at the next start.
    if (handleRecorded_.load() && isRunning()) appliedPriority_.store(priorityLevel(priority, mode));
}

void Y4Thread::sleep(std::uint32_t milliseconds) { Sleep(milliseconds); }

void Y4Thread::handleRequest(uint32_t requestId, Y4Invocation& request, Y4ReplyReceiver* receiver) {
    // The entry holds its own copy of the invocation; the assignment under the lock destroys any
    // earlier entry of the same id.
    auto entry = std::make_unique<RequestEntry>(RequestEntry{requestId, request, receiver, Y4MemoryStream()});
    Y4ScopedLock<Y4Lock> hold(requestLock_);
    requests_[requestId] = std::move(entry);
}

const Y4Thread::RequestEntry* Y4Thread::request(uint32_t requestId) const {
    Y4ScopedLock<Y4Lock> hold(requestLock_);
    auto it = requests_.find(requestId);
    // The pointer is to the map's entry, so a later handleRequest with this id destroys what it
    // points to.
    return it == requests_.end() ? nullptr : it->second.get();
}

Y4String Y4Thread::toString() const {
    Y4String text;
    text.format(u"\"%@\"(%u)", &name_, threadId_.load());
    return text;
}

}  // namespace Zorv
