#pragma once

#include <string>

#include "installer/worker/MsiExternalUIListener.h"
#include "platform/base/WinTypes.h"

namespace Zorv {

// Drives the Windows Installer for one package installation: no installer user interface, removal of the
// installed version before installing again, a per-package log, and the installer's progress messages turned
// into MsiExternalUIListener calls. Exists for one PackageInstaller::installPackage.
class PackageInstallerMsi {
public:
    explicit PackageInstallerMsi(MsiExternalUIListener* listener);
    ~PackageInstallerMsi();
    PackageInstallerMsi(const PackageInstallerMsi&) = delete;
    PackageInstallerMsi& operator=(const PackageInstallerMsi&) = delete;

    // The product code recorded under HKLM "SOFTWARE\VANTU" as "<package>VersionCode"; false when absent.
    bool readProductCode(const WCHAR* packageName, std::u16string& productCode);

    // Installs "<staging>\<package>\<package>.msi" into the target folder, hidden from the installed-programs list
    // when hide is set; the Windows Installer's result (0 = success).
    UINT install(const WCHAR* stagingFolder, const WCHAR* targetFolder, const WCHAR* packageName, bool hide);

    // The external user-interface handler; context is a PackageInstallerMsi.
    static INT externalUIHandler(LPVOID context, UINT messageType, LPCWSTR message);

    // The state the handler keeps between messages.
    struct State {
        int field[4];
        int total;
        int start;
        bool forward;
        bool scriptInProgress;
        bool actionData;
    };
    const State& state() const { return state_; }

private:
    void resetState();
    INT handleProgress(LPCWSTR message);

    MsiExternalUIListener* listener_;
    State state_;
};

}  // namespace Zorv
