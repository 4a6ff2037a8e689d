#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <unordered_map>

#include "Y4Foundation/Y4Invocation.h"
#include "Y4Foundation/Y4Lock.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4String.h"
#include "platform/win/ThreadApi.h"

namespace Zorv {

class Y4ThreadManager;

// Life-cycle notifications, posted through the default notification centre.
extern const Y4String Y4ThreadStartingNotification;
extern const Y4String Y4ThreadStartedNotification;
extern const Y4String Y4ThreadFinishedNotification;
extern const Y4String Y4ThreadTerminatedNotification;
extern const Y4String Y4ThreadRegisteredNotification;
extern const Y4String Y4ThreadUnregisteredNotification;

// Base of every worker thread: a subclass supplies threadMain and, where it needs them, the hooks. Every stage runs
// under the guarded invocation, so an escaping exception leaves a crash report and reaches the handlers.
class Y4Thread : public Y4Object {
public:
    enum State : int { kIdle = 0, kStarting = 1, kRunning = 2, kFinished = 5 };

    Y4Thread(const Y4String& name, Y4ThreadManager* manager = nullptr);
    // The owner stops the thread where its body needs telling and waits with waitUntilFinished before it destroys
    // the object: by the time this base destructor runs, the subclass's members and hooks are gone, so a thread
    // still on the object is a fault of the owner and a Y4ASSERT. A thread that has left the object is joined.
    ~Y4Thread() override;
    Y4Thread(const Y4Thread&) = delete;
    Y4Thread& operator=(const Y4Thread&) = delete;

    bool run(bool waitUntilStarted = false);
    void stop();
    bool isRunning() const;
    // Returns once the thread has left this object for good, so the owner may destroy it right after.
    void waitUntilFinished();
    void applyPriority(std::uint32_t priority, int mode);
    static void sleep(std::uint32_t milliseconds);
    static int priorityLevel(std::uint32_t priority, int mode);

    const Y4String& name() const { return name_; }
    int state() const { return state_.load(); }
    std::uint32_t threadId() const { return threadId_.load(); }
    bool hasHandle() const { return handleRecorded_.load(); }
    std::uint32_t priority() const { return priority_.load(); }
    int priorityMode() const { return priorityMode_.load(); }
    // The THREAD_PRIORITY_ level last set on the running thread (normal until then); the host's scheduler is left
    // alone.
    int appliedPriority() const { return appliedPriority_.load(); }
    void setAffinityMask(std::uintptr_t mask) { affinityMask_ = mask; }
    Y4ThreadManager* manager() const { return manager_; }

    Y4String toString() const override;
    // Keeps a copy of the request under its id (replacing an earlier one); no reply is sent.
    void handleRequest(uint32_t requestId, Y4Invocation& request, Y4ReplyReceiver* receiver) override;

    struct RequestEntry {
        uint32_t requestId;
        Y4Invocation invocation;
        Y4ReplyReceiver* receiver;
        Y4MemoryStream reply;
    };
    // The stored request of this id, or null.
    const RequestEntry* request(uint32_t requestId) const;

protected:
    virtual void threadWillStart() {}
    virtual void threadDidStart() {}
    virtual void threadMain() = 0;
    virtual void threadStopRequested() {}
    virtual void threadDidFinish() {}
    virtual void threadDidTerminate() {}

private:
    void startingStage();
    void registerStage();
    void bodyStage();
    void terminateStage();
    void threadEntry();
    void setState(int state);
    void post(const Y4String& name);

    std::atomic<std::uint32_t> threadId_{0};
    std::thread handle_;
    Y4String name_;
    std::atomic<std::uint32_t> priority_{50};
    std::atomic<int> priorityMode_{0};
    std::atomic<int> appliedPriority_{THREAD_PRIORITY_NORMAL};
    std::uintptr_t affinityMask_ = 0;
    Y4ThreadManager* manager_;
    std::atomic<int> state_{kIdle};
    Y4Lock stateLock_;
    std::atomic<bool> handleRecorded_{false};
    // Set as the thread's last act on this object, after the terminate stage.
    std::atomic<bool> exited_{false};
    std::unordered_map<uint32_t, std::unique_ptr<RequestEntry>> requests_;
    mutable Y4Lock requestLock_;
};

}  // namespace Zorv
