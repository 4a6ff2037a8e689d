/*
 * Keeps a lock-guarded list of Y4Thread pointers that threads add in their register stage and
 * remove in their terminate stage. Each change posts a notification with the manager as sender and
 * the thread's address as the value.
 */
#include "Y4Foundation/Y4ThreadManager.h"

#include <algorithm>
#include <cstdint>

#include "Y4Foundation/Y4NotificationCenter.h"
#include "Y4Foundation/Y4Thread.h"

namespace Zorv {

Y4ThreadManager::Y4ThreadManager(const Y4String& name) : name_(name) {}

Y4ThreadManager::~Y4ThreadManager() = default;

Y4ThreadManager& Y4ThreadManager::defaultManager() {
    static Y4ThreadManager manager(Y4String(u"DefaultManager"));
    return manager;
}

void Y4ThreadManager::addThread(Y4Thread* thread) {
    Y4ScopedLock<Y4Lock> hold(lock_);
    // No duplicate check; std::erase in removeThread drops every copy of the pointer.
    threads_.push_back(thread);
    Y4NotificationCenter::defaultCenter().postNotification(
        Y4Notification(Y4ThreadRegisteredNotification, this, reinterpret_cast<std::uintptr_t>(thread)));
}

void Y4ThreadManager::removeThread(Y4Thread* thread) {
    Y4ScopedLock<Y4Lock> hold(lock_);
    std::erase(threads_, thread);
    Y4NotificationCenter::defaultCenter().postNotification(
        Y4Notification(Y4ThreadUnregisteredNotification, this, reinterpret_cast<std::uintptr_t>(thread)));
}

std::vector<Y4Thread*> Y4ThreadManager::threads() const {
    Y4ScopedLock<Y4Lock> hold(lock_);
    // Returns a copy, so callers iterate without holding lock_.
    return threads_;
}

Y4String Y4ThreadManager::toString() const {
    Y4ScopedLock<Y4Lock> hold(lock_);
    Y4String text;
    text.format(u"\"%@\"={ ", &name_);
    for (std::size_t i = 0; i < threads_.size(); ++i) {
        if (i) text.appendFormat(u", ");
        // Gives for example "DefaultManager"={ ["worker"(1234)], ["io"(5678)] }.
        text.appendFormat(u"[%@]", threads_[i]);
    }
    text.appendFormat(u" }");
    return text;
}

}  // namespace Zorv
