#include "uninstaller/CUninstallApp.h"

#include <locale>
#include <stdexcept>

#include "installer/shared/PackageUtil.h"
#include "installer/shared/SetupMarks.h"
#include "oKALService/ProductIdentity.h"
#include "platform/base/WinError.h"
#include "platform/win/DebugApi.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/Registry.h"
#include "platform/win/SyncApi.h"
#include "uninstaller/CUninstallDlg.h"

CUninstallApp theUninstallApp;

CUninstallApp::CUninstallApp() : CWinApp(nullptr) {}

BOOL CUninstallApp::InitInstance() {
    try {
        std::locale::global(std::locale(""));
    } catch (const std::runtime_error&) {
        // An unknown user locale leaves the classic one in place rather than ending the uninstaller.
    }
    InitCommonControls();
    CWinApp::InitInstance();

    HANDLE mutex = CreateMutexW(nullptr, TRUE, Zorv::kUninstallerMutex);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex) CloseHandle(mutex);
        return FALSE;
    }
    // A running installer is another setup program, as a second uninstaller is; only the one whose Remove started
    // this uninstaller and waits for it lets it through.
    if (Zorv::setupMarkHeld(Zorv::kInstallerMutex) && !Zorv::setupMarkHeld(Zorv::kRemovalByInstallerMutex)) {
        OutputDebugStringW(u"Uninstall: an installer is running; nothing is removed\n");
        if (mutex) CloseHandle(mutex);
        return FALSE;
    }
    // The mutex stays held until the process ends.

    SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);

    WCHAR* path = nullptr;
    if (Zorv::readRegistryString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Path", &path) == 0 && path)
        installFolder = Zorv::Y4String(path);
    delete[] path;

    DWORD oemCode = 0;
    if (Zorv::readRegistryDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\VANTU_Launcher\\UI", u"OEM", &oemCode) != 0)
        oemCode = 0;
    Zorv::ProductIdentity::current().set(static_cast<int32_t>(oemCode), Zorv::ProductIdentity::kClientEdition);

    {
        Zorv::CUninstallDlg host(nullptr);
        m_pMainWnd = &host;
        host.Create(Zorv::CUninstallDlg::kTemplateId, nullptr);
        host.runUninstallFlow();
        host.DestroyWindow();
        m_pMainWnd = nullptr;
    }
    return FALSE;
}
