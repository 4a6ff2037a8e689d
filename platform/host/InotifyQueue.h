#pragma once

// The one inotify queue of the host's watchers (the folder index, the settings cache, the path trust): a single read
// takes the events of all of them, each watcher's share kept until it asks. Inside a Snapshot (one Windows call) the
// queue is read once: every change made before the call is seen, and the watchers asked later in the same call need
// no read of their own. A forked child shares its parent's queue and must not take the parent's events, so it opens
// its own; the epoch moves and each watcher starts afresh (its watches belonged to the old queue).

#include <sys/inotify.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantu::host {

// How many times this process has been forked into the current one (counted in the child as it happens).
unsigned forkGeneration();

class InotifyQueue {
public:
    enum Watcher : unsigned { kFolders = 0, kSettings = 1, kPaths = 2, kWatchers = 3 };

    // Marks one call of the calling thread: while one is open, the queue is read at most once for the thread.
    class Snapshot {
    public:
        Snapshot();
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;
    };

    // Whether the calling thread is inside a Snapshot (its calls read the queue anyway).
    static bool inSnapshot();

    static InotifyQueue& shared();

    // The queue's epoch, opening it for this process first; a watcher holding watches of another epoch drops them.
    unsigned epoch();
    // A watch for the watcher (-1 without inotify or on failure). Watches of several watchers on one folder are
    // one watch of the kernel's, their masks added; each watcher gets the events of that watch.
    int addWatch(Watcher who, const std::string& path, uint32_t mask);
    void removeWatch(Watcher who, int wd);
    // Hands the watcher's queued events to apply(const inotify_event&); an overflow goes to every watcher. Called
    // under the watcher's own lock (the events are applied outside the queue's, so apply may change watches).
    template <class Apply>
    void take(Watcher who, Apply&& apply) {
        take(
            who, [](const inotify_event&) {}, apply);
    }
    // As take, with every event handed to look(const inotify_event&) first, before any is applied: a watcher learns
    // what the whole batch ends up doing (a folder removed) before it applies the events leading there.
    template <class Look, class Apply>
    void take(Watcher who, Look&& look, Apply&& apply) {
        std::vector<char>& events = taken_[who];
        {
            std::lock_guard<std::mutex> guard(mutex_);
            readQueued();
            events.swap(pending_[who]);
        }
        forEach(events, look);
        forEach(events, apply);
        events.clear();
    }

private:
    InotifyQueue() = default;
    template <class Call>
    static void forEach(const std::vector<char>& events, Call&& call) {
        for (size_t at = 0; at < events.size();) {
            const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
            call(*event);
            at += sizeof(inotify_event) + event->len;
        }
    }
    void prepare();
    void readQueued();
    void route(const inotify_event& event);

    std::mutex mutex_;
    int fd_ = -1;
    bool ready_ = false;
    unsigned generation_ = 0;
    unsigned epoch_ = 0;
    // The watchers of each watch, as bits.
    std::unordered_map<int, unsigned> owners_;
    std::vector<char> pending_[kWatchers];
    // Each watcher's events being applied, touched only under that watcher's lock.
    std::vector<char> taken_[kWatchers];
};

}  // namespace vantu::host
