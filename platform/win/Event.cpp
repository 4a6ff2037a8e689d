// Events of the stand-in: a flag under a mutex, waited for through the host's clock.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/host/Clock.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/KernelObject.h"
#include "platform/win/SyncApi.h"

namespace vantu::win {

namespace {

// An event object: a flag under mutex_, with waiters blocked on signal_. Waiting and setting both
// take the lock, so a wake-up never misses a change to the flag.
class EventObject : public KernelObject {
public:
    EventObject(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}

    DWORD wait(DWORD milliseconds) override {
        std::unique_lock<std::mutex> lock(mutex_);
        auto signalled = [this] { return signalled_; };
        if (milliseconds == INFINITE)
            signal_.wait(lock, signalled);
        else if (!signal_.wait_until(lock, vantu::host::Clock::deadline(milliseconds), signalled))
            return WAIT_TIMEOUT;
        // An auto-reset event clears its flag under the same lock, so only one waiter consumes
        // each SetEvent; a manual-reset event stays set for every waiter.
        if (!manualReset_) signalled_ = false;
        return WAIT_OBJECT_0;
    }

    // The flag changes under the lock, and waiters are notified after it is released. A reset
    // wakes nobody; an auto-reset event wakes one waiter, since only one can consume the signal.
    void set(bool signalled) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            signalled_ = signalled;
        }
        if (!signalled) return;
        if (manualReset_)
            signal_.notify_all();
        else
            signal_.notify_one();
    }

private:
    const bool manualReset_;
    std::mutex mutex_;
    std::condition_variable signal_;
    bool signalled_;
};

// Shared by SetEvent and ResetEvent; a handle that is not an event fails with
// ERROR_INVALID_HANDLE.
BOOL setEvent(HANDLE event, bool signalled) {
    auto object = HandleTable::getAs<EventObject>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->set(signalled);
    return TRUE;
}

}  // namespace

}  // namespace vantu::win

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    // Named events are refused with ERROR_NOT_SUPPORTED; an empty name counts as unnamed.
    if (name != nullptr && *name != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return vantu::win::HandleTable::add(
        std::make_shared<vantu::win::EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) { return vantu::win::setEvent(event, true); }

BOOL ResetEvent(HANDLE event) { return vantu::win::setEvent(event, false); }
