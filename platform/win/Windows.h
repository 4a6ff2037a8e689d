#pragma once

// The Win32-shaped API of the Windows stand-in in one include.

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"
#include "platform/win/Crt.h"
#include "platform/win/DebugApi.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ModuleApi.h"
#include "platform/win/Registry.h"
#include "platform/win/ShellFolderApi.h"
#include "platform/win/StringApi.h"
#include "platform/win/SyncApi.h"
#include "platform/win/SysInfoApi.h"
