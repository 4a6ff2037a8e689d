#pragma once
// Local memory blocks (LocalAlloc and friends): movable blocks are locked to get their address.

#include "platform/base/WinTypes.h"
#include "platform/win/ProcessApi.h"

using HLOCAL = void*;
inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_MOVEABLE = 0x0002;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
LPVOID LocalLock(HLOCAL memory);
BOOL LocalUnlock(HLOCAL memory);
// LocalFree (ProcessApi.h) also frees these blocks.
SIZE_T LocalSize(HLOCAL memory);

namespace vantu::win {
// Frees a block of LocalAlloc; false when the handle is not one.
bool freeLocalBlock(HLOCAL memory);
}  // namespace vantu::win
