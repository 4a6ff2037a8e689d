/*
 * Keeps observers in a map keyed by name, sender and a zero value, and each entry holds a pattern
 * notification and a shared observer list. addObserver and removeObserver replace a list instead
 * of editing it. postNotification copies the matching observers under the lock, then calls each
 * one with the lock released, so a callback can add, remove or post. inFlight_ counts, per target,
 * the deliveries that were collected but have not finished; deliveriesInFlight reports that count
 * after removeObserver.
 */
#include "Y4Foundation/Y4NotificationCenter.h"

#include <algorithm>

namespace Zorv {

Y4NotificationCenter::Y4NotificationCenter() = default;

Y4NotificationCenter::~Y4NotificationCenter() = default;

Y4NotificationCenter& Y4NotificationCenter::defaultCenter() {
    static Y4NotificationCenter center;
    return center;
}

void Y4NotificationCenter::addObserver(Y4Object* target, Callback callback, const Y4String& name, Y4Object* sender) {
    Y4ScopedLock<Y4Lock> hold(lock_);
    Key key{name.str(), sender, 0};
    auto it = table_.find(key);
    if (it == table_.end()) {
        // The pattern keeps the name and sender that matching uses; the key's third field is 0 for
        // every entry made here.
        it = table_.emplace(key, Entry{Y4Notification(name, sender, 0), std::make_shared<ObserverList>()}).first;
    }
    // Copy on write: a post that took the old list keeps it.
    auto list = std::make_shared<ObserverList>(*it->second.observers);
    list->push_back(Observer{target, std::move(callback)});
    it->second.observers = std::move(list);
}

void Y4NotificationCenter::removeObserver(Y4Object* target) {
    Y4ScopedLock<Y4Lock> hold(lock_);
    for (auto it = table_.begin(); it != table_.end();) {
        auto list = std::make_shared<ObserverList>(*it->second.observers);
        std::erase_if(*list, [&](const Observer& o) { return o.target == target; });
        // An entry whose list becomes empty is dropped, so later posts no longer scan it.
        if (list->empty()) {
            it = table_.erase(it);
        } else {
            it->second.observers = std::move(list);
            ++it;
        }
    }
}

int Y4NotificationCenter::deliveriesInFlight(Y4Object* target) {
    Y4ScopedLock<Y4Lock> hold(lock_);
    auto it = inFlight_.find(target);
    return it == inFlight_.end() ? 0 : it->second;
}

void Y4NotificationCenter::postNotification(const Y4Notification& notification) {
    // Locked by hand rather than scoped, because the lock is released around each callback.
    lock_.lock();
    ObserverList snapshot;
    for (const auto& [key, entry] : table_) {
        if (!(entry.pattern.name() == notification.name())) continue;
        // A null pattern sender matches any sender; otherwise the senders must be the same object.
        if (entry.pattern.sender() && entry.pattern.sender() != notification.sender()) continue;
        for (const Observer& o : *entry.observers) {
            snapshot.push_back(o);
            // Counted while still under the lock, so a removeObserver that runs after this point
            // still sees the delivery as pending.
            ++inFlight_[o.target];
        }
    }
    for (const Observer& o : snapshot) {
        // Released during the callback so other threads can add, remove or post meanwhile; an
        // observer removed now is still called, because the snapshot holds its callback.
        lock_.unlock();
        try {
            o.callback(o.target, notification);
        } catch (...) {
            lock_.lock();
            // The throwing delivery's own count is settled first; its entry is erased at zero, so
            // inFlight_ only holds targets with work left.
            if (--inFlight_[o.target] == 0) inFlight_.erase(o.target);
            // The remaining counts of this snapshot are settled before the exception goes on.
            for (const Observer* rest = &o + 1; rest != snapshot.data() + snapshot.size(); ++rest) {
                if (--inFlight_[rest->target] == 0) inFlight_.erase(rest->target);
            }
            lock_.unlock();
            // Rethrown with the lock released; the observers after this one in the snapshot are
            // not called.
            throw;
        }
        lock_.lock();
        if (--inFlight_[o.target] == 0) inFlight_.erase(o.target);
    }
    lock_.unlock();
}

Y4String Y4NotificationCenter::toString() const {
    Y4ScopedLock<Y4Lock> hold(lock_);
    Y4String text;
    bool firstEntry = true;
    for (const auto& [key, entry] : table_) {
        if (!firstEntry) text.appendFormat(u", ");
        firstEntry = false;
        text.appendFormat(u"[\"%@\":%@] = { ", &entry.pattern.name(), entry.pattern.sender());
        bool firstObserver = true;
        for (const Observer& o : *entry.observers) {
            if (!firstObserver) text.appendFormat(u", ");
            firstObserver = false;
            text.appendFormat(u"[%@]", o.target);
        }
        text.appendFormat(u" }");
    }
    return text;
}

}  // namespace Zorv
