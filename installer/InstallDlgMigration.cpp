#include "installer/InstallDlg.h"
#include "platform/win/DebugApi.h"

namespace Zorv {

void InstallDlg::migrateOldConfiguration(const CString&) {
    // The migration of an older configuration is not part of this build; nothing is migrated.
    OutputDebugStringW(u"InstallDlg::migrateOldConfiguration(): the migration is not part of this build\n");
}

}  // namespace Zorv
