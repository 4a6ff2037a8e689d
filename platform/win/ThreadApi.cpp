/*
 * Maps the thread id and yielding onto the Linux gettid and sched_yield calls.
 */
#include "platform/win/ThreadApi.h"

#include <sched.h>
#include <unistd.h>

DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

BOOL SwitchToThread() { return sched_yield() == 0 ? TRUE : FALSE; }
