#pragma once

#include "platform/base/WinTypes.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;

// Program-time waits through the host's clock (VANTU_TIME_SCALE).
void Sleep(DWORD milliseconds);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Mutexes: unnamed ones live in this process; named ones are shared by every process of the host (lock files in
// <host>/mutex) and are released by the kernel when their holder dies. A second creation of an existing name
// returns a handle to it with GetLastError() == ERROR_ALREADY_EXISTS and without ownership.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Events of this process (a name fails with ERROR_NOT_SUPPORTED). A manual-reset event stays signalled until
// ResetEvent; an auto-reset one lets one wait through and turns unsignalled again.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
