#include "installer/flow/InstallApp.h"

#include <locale>
#include <stdexcept>

#include "installer/flow/InstallDlg.h"
#include "installer/shared/PackageUtil.h"
#include "installer/shared/SetupMarks.h"
#include "oKALService/ProductIdentity.h"
#include "platform/base/WinError.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/SyncApi.h"

InstallApp theApp;

InstallApp::InstallApp() : CWinApp(nullptr) {}

BOOL InstallApp::InitInstance() {
    try {
        std::locale::global(std::locale(""));
    } catch (const std::runtime_error&) {
        // An unknown user locale leaves the classic one in place rather than ending the installer.
    }

    INITCOMMONCONTROLSEX controls{8, 0xFF};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    AfxEnableControlContainer();

    Zorv::ProductIdentity::current().set(0, 7);

    CString name;
    name.Format(u"%s", Zorv::ProductIdentity::current().productName());
    if (HWND running = FindWindowW(nullptr, name)) SetForegroundWindow(running);

    HANDLE mutex = CreateMutexW(nullptr, TRUE, Zorv::kInstallerMutex);
    // A running uninstaller counts as another setup program: the two would act on the product at once. Each takes
    // its own mark before it looks for the other's, so two programs started together never both go on.
    if (GetLastError() == ERROR_ALREADY_EXISTS || Zorv::setupMarkHeld(Zorv::kUninstallerMutex)) {
        if (mutex) CloseHandle(mutex);
        Zorv::InstallDlg::refuseAsSecondInstance();
        return FALSE;
    }

    // No other installer runs now: the runtime installer's folders still on the drive were left by one that ended.
    Zorv::removeLeftRuntimeFolders();

    SetPriorityClass(GetCurrentProcess(), ABOVE_NORMAL_PRIORITY_CLASS);

    {
        Zorv::InstallDlg host(nullptr);
        m_pMainWnd = &host;
        host.Create(Zorv::InstallDlg::kTemplateId, nullptr);
        host.run();
        host.DestroyWindow();
        m_pMainWnd = nullptr;
    }
    return FALSE;
}
