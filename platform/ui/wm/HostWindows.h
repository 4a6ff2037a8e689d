#pragma once
// The top-level windows of every program of the host, so that FindWindowW and SetForegroundWindow reach the
// windows of other processes. Each process publishes its own top-level windows (handle, class, title) in
// <host>/windows/<pid>-<start time>.tab whenever one is created, renamed or destroyed; the record of a process that
// has ended is ignored and removed. The foreground window of the host is <host>/windows/foreground.tab.
//
// Another process's window is seen as a handle that carries the owner's pid in its upper 32 bits; this process's
// own windows keep their plain handles.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/WinUserTypes.h"

namespace vantu::ui {

struct HostWindow {
    HWND hwnd = nullptr;  // as seen from this process
    std::u16string className;
    std::u16string title;
    uint64_t ownerStart = 0;  // the owner's kernel start time
};

struct PublishedWindow {
    uintptr_t handle = 0;  // the owner's own handle
    std::u16string className;
    std::u16string title;
};

// A message sent or posted to another process's window, as its owner receives it.
struct DeliveredMessage {
    HWND hwnd = nullptr;  // the owner's own handle
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class HostWindows {
public:
    // Replaces this process's record (an empty list removes it). Without a host nothing is published.
    static void publish(const std::vector<PublishedWindow>& windows);

    // The windows of the host's other live processes.
    static std::vector<HostWindow> others();

    // True for a handle that names another process's window (whether or not that window still exists).
    static bool isForeign(HWND hwnd);
    static std::optional<HostWindow> findForeign(HWND hwnd);

    // Messages to another process's window go into the owner's inbox (<host>/windows/<pid>-<start>.inbox); the
    // sender does not wait for them to be handled. False when the window's program no longer runs. Only plain
    // values travel: a parameter that points into the sender's memory means nothing to the owner.
    static bool deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Takes the messages delivered to this process's windows, oldest first.
    static std::vector<DeliveredMessage> takeDelivered();

    // The host-wide foreground window, of this process or another one. The host keeps the recently activated
    // windows in order, so that when the foreground window goes (its program ended or destroyed it) the one
    // activated before it is in front again. foreground() gives nothing when no host or no record exists, else the
    // most recent window that still exists (ownExists decides for this process's windows), or null.
    // False when hwnd names another process's window that no longer exists.
    static bool setForeground(HWND hwnd);
    static std::optional<HWND> foreground(const std::function<bool(HWND)>& ownExists);
};

}  // namespace vantu::ui
