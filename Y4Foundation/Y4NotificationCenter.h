#pragma once

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "Y4Foundation/Y4Lock.h"
#include "Y4Foundation/Y4Notification.h"

namespace Zorv {

// Delivers notifications synchronously, on the posting thread, to the observers whose pattern matches.
class Y4NotificationCenter : public Y4Object {
public:
    using Callback = std::function<void(Y4Object* target, const Y4Notification& notification)>;

    Y4NotificationCenter();
    ~Y4NotificationCenter() override;
    Y4NotificationCenter(const Y4NotificationCenter&) = delete;
    Y4NotificationCenter& operator=(const Y4NotificationCenter&) = delete;

    static Y4NotificationCenter& defaultCenter();

    // Observes notifications of this name from this sender (any sender when null). Observers of one pattern are
    // called in the order they were added.
    void addObserver(Y4Object* target, Callback callback, const Y4String& name, Y4Object* sender = nullptr);
    // Removes every observation of the target. A delivery to it that is under way on another thread goes on;
    // deliveriesInFlight tells when none is left.
    void removeObserver(Y4Object* target);
    int deliveriesInFlight(Y4Object* target);

    void postNotification(const Y4Notification& notification);

    Y4String toString() const override;

private:
    struct Observer {
        Y4Object* target;
        Callback callback;
    };
    using ObserverList = std::vector<Observer>;
    using Key = std::tuple<std::u16string, Y4Object*, std::uintptr_t>;
    struct Entry {
        Y4Notification pattern;
        std::shared_ptr<ObserverList> observers;
    };

    std::map<Key, Entry> table_;
    mutable Y4Lock lock_;
    std::map<Y4Object*, int> inFlight_;
};

}  // namespace Zorv
