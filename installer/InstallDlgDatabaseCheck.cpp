#include "installer/InstallDlg.h"
#include "platform/win/DebugApi.h"

namespace Zorv {

bool InstallDlg::checkPreviousDatabases(const CString&) {
    // The check of a previous installation's databases is not part of this build; the installation goes on
    // unchecked.
    OutputDebugStringW(u"InstallDlg::checkPreviousDatabases(): the database check is not part of this build\n");
    return true;
}

}  // namespace Zorv
