#pragma once

// Threads of the Windows stand-in: ids and yielding. Thread priorities are recorded by their owners, never applied
// to the host's scheduler.

#include "platform/base/WinTypes.h"

inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// The kernel's id of the calling thread (never 0).
DWORD GetCurrentThreadId();
// Gives the rest of the time slice to another ready thread; TRUE when there was one to run.
BOOL SwitchToThread();
