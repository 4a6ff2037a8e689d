#include "platform/host/InotifyQueue.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace vantu::host {

namespace {

std::atomic<unsigned> forks{0};

// The open snapshots of this thread, and whether the queue was read within them.
thread_local int snapshotDepth = 0;
thread_local bool snapshotRead = false;

}  // namespace

unsigned forkGeneration() {
    static const bool counting = [] {
        ::pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1, std::memory_order_relaxed); });
        return true;
    }();
    (void)counting;
    return forks.load(std::memory_order_relaxed);
}

InotifyQueue::Snapshot::Snapshot() {
    if (snapshotDepth++ == 0) snapshotRead = false;
}

InotifyQueue::Snapshot::~Snapshot() { --snapshotDepth; }

bool InotifyQueue::inSnapshot() { return snapshotDepth > 0; }

InotifyQueue& InotifyQueue::shared() {
    static InotifyQueue* instance = new InotifyQueue;  // never destroyed: used from threads until the process ends
    return *instance;
}

void InotifyQueue::prepare() {
    const unsigned generation = forkGeneration();
    if (ready_ && generation_ == generation) return;
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    owners_.clear();
    for (auto& events : pending_) events.clear();
    generation_ = generation;
    ++epoch_;
    ready_ = true;
}

unsigned InotifyQueue::epoch() {
    std::lock_guard<std::mutex> guard(mutex_);
    prepare();
    return epoch_;
}

int InotifyQueue::addWatch(Watcher who, const std::string& path, uint32_t mask) {
    std::lock_guard<std::mutex> guard(mutex_);
    prepare();
    if (fd_ < 0) return -1;
    // Added to the mask of a watch another watcher may hold on the same folder, never replacing it.
    const int wd = ::inotify_add_watch(fd_, path.c_str(), mask | IN_MASK_ADD);
    if (wd >= 0) owners_[wd] |= 1u << who;
    return wd;
}

void InotifyQueue::removeWatch(Watcher who, int wd) {
    std::lock_guard<std::mutex> guard(mutex_);
    prepare();
    auto it = owners_.find(wd);
    if (it == owners_.end() || !(it->second & (1u << who))) return;
    it->second &= ~(1u << who);
    if (it->second != 0) return;
    owners_.erase(it);
    ::inotify_rm_watch(fd_, wd);
}

void InotifyQueue::route(const inotify_event& event) {
    const size_t size = sizeof(inotify_event) + event.len;
    const char* bytes = reinterpret_cast<const char*>(&event);
    unsigned to = 0;
    if (event.mask & IN_Q_OVERFLOW) {
        to = (1u << kWatchers) - 1;
        // Every watcher forgets the names it kept on an overflow: the events of names queued before it are moot.
        // Those of the watched folders themselves (removed, moved, the watch gone) still tell which watches remain.
        for (auto& events : pending_) {
            size_t kept = 0;
            for (size_t at = 0; at < events.size();) {
                const auto* queued = reinterpret_cast<const inotify_event*>(events.data() + at);
                const size_t length = sizeof(inotify_event) + queued->len;
                if (queued->len == 0) {
                    std::memmove(events.data() + kept, events.data() + at, length);
                    kept += length;
                }
                at += length;
            }
            events.resize(kept);
        }
    } else if (auto it = owners_.find(event.wd); it != owners_.end()) {
        to = it->second;
        // The kernel has let the watch go: its number may name another folder from here on.
        if (event.mask & IN_IGNORED) owners_.erase(it);
    }
    for (unsigned who = 0; who < kWatchers; ++who)
        if (to & (1u << who)) pending_[who].insert(pending_[who].end(), bytes, bytes + size);
}

void InotifyQueue::readQueued() {
    prepare();
    if (fd_ < 0) return;
    if (snapshotDepth > 0) {
        if (snapshotRead) return;
        snapshotRead = true;
    }
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            route(*event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        // A read takes every queued event that fits; room left for the largest event means none was left.
        if (static_cast<size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
    }
}

}  // namespace vantu::host
