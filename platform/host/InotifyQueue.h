#pragma once

// What the host's inotify users share: a count of forks (a forked child shares its parent's event queue and must
// not take the parent's events, so it opens its own when the count moved) and the loop that empties a queue.

#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vantu::host {

// How many times this process has been forked into the current one (counted in the child as it happens).
unsigned forkGeneration();

// Hands every event queued on the (non-blocking) inotify descriptor to apply(const inotify_event&).
template <class Apply>
void drainInotify(int fd, Apply&& apply) {
    if (fd < 0) return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            apply(*event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        // A read takes every queued event that fits; room left for the largest event means none was left.
        if (static_cast<size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
    }
}

}  // namespace vantu::host
