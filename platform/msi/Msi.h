#pragma once

// The Windows Installer calls of the system (msi.dll), over real .msi files installed into the simulated host.

#include "platform/base/WinTypes.h"

enum INSTALLUILEVEL : int {
    INSTALLUILEVEL_NOCHANGE = 0,
    INSTALLUILEVEL_DEFAULT = 1,
    INSTALLUILEVEL_NONE = 2,
    INSTALLUILEVEL_BASIC = 3,
    INSTALLUILEVEL_REDUCED = 4,
    INSTALLUILEVEL_FULL = 5,
};

enum INSTALLSTATE : int {
    INSTALLSTATE_UNKNOWN = -1,
    INSTALLSTATE_ADVERTISED = 1,
    INSTALLSTATE_ABSENT = 2,
    INSTALLSTATE_LOCAL = 3,
    INSTALLSTATE_SOURCE = 4,
    INSTALLSTATE_DEFAULT = 5,
};

// Message kinds: the high byte of a message type handed to the user-interface handler.
inline constexpr UINT INSTALLMESSAGE_FATALEXIT = 0x00000000;
inline constexpr UINT INSTALLMESSAGE_ERROR = 0x01000000;
inline constexpr UINT INSTALLMESSAGE_WARNING = 0x02000000;
inline constexpr UINT INSTALLMESSAGE_INFO = 0x04000000;
inline constexpr UINT INSTALLMESSAGE_ACTIONSTART = 0x08000000;
inline constexpr UINT INSTALLMESSAGE_ACTIONDATA = 0x09000000;
inline constexpr UINT INSTALLMESSAGE_PROGRESS = 0x0A000000;

// Log and message filter bits: bit n stands for message kind n.
inline constexpr DWORD INSTALLLOGMODE_FATALEXIT = 1u << 0;
inline constexpr DWORD INSTALLLOGMODE_ERROR = 1u << 1;
inline constexpr DWORD INSTALLLOGMODE_WARNING = 1u << 2;
inline constexpr DWORD INSTALLLOGMODE_INFO = 1u << 4;
inline constexpr DWORD INSTALLLOGMODE_ACTIONSTART = 1u << 8;
inline constexpr DWORD INSTALLLOGMODE_ACTIONDATA = 1u << 9;
inline constexpr DWORD INSTALLLOGMODE_PROGRESS = 1u << 10;
inline constexpr DWORD INSTALLLOGMODE_VERBOSE = 1u << 12;

inline constexpr DWORD INSTALLLOGATTRIBUTES_APPEND = 1;
inline constexpr DWORD INSTALLLOGATTRIBUTES_FLUSHEACHLINE = 2;

inline constexpr int INSTALLLEVEL_DEFAULT = 0;
inline constexpr int INSTALLLEVEL_MINIMUM = 1;
inline constexpr int INSTALLLEVEL_MAXIMUM = 0xFFFF;

// Called on the thread that runs the installation; returns 0 (not handled), 1 (handled) or 2 (IDCANCEL).
using INSTALLUI_HANDLERW = INT (*)(LPVOID context, UINT messageType, LPCWSTR message);

// The process's user-interface level for later installations; returns the previous one.
INSTALLUILEVEL MsiSetInternalUI(INSTALLUILEVEL level, HWND* window);
// The process's external handler, the message kinds it receives and its context; returns the previous handler.
INSTALLUI_HANDLERW MsiSetExternalUIW(INSTALLUI_HANDLERW handler, DWORD messageFilter, LPVOID context);
// The log of later installations (mode 0 or no file: none). Returns 0.
UINT MsiEnableLogW(DWORD logMode, LPCWSTR logFile, DWORD logAttributes);
// Installs a package with a command line of property settings; a Windows Installer result code.
UINT MsiInstallProductW(LPCWSTR packagePath, LPCWSTR commandLine);
// INSTALLSTATE_ABSENT removes the product; INSTALLSTATE_LOCAL and INSTALLSTATE_DEFAULT keep it installed.
UINT MsiConfigureProductW(LPCWSTR productCode, int installLevel, INSTALLSTATE installState);
