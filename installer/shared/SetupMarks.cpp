/*
 * Tests a setup mark by opening its named mutex and closing the handle at once.
 */
#include "installer/shared/SetupMarks.h"

#include "platform/win/HandleApi.h"
#include "platform/win/SyncApi.h"

namespace Zorv {

bool setupMarkHeld(const char16_t* name) {
    HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (!mark) return false;
    CloseHandle(mark);
    return true;
}

}  // namespace Zorv
