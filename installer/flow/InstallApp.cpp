#include "installer/flow/InstallApp.h"

#include <locale>
#include <stdexcept>

#include "installer/flow/InstallDlg.h"
#include "installer/pages/AlertDlg.h"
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

    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Global\\VantuSetup");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex) CloseHandle(mutex);
        Zorv::showAlert(name.str(), u"Another program is being installed.",
                        u"Please wait until the installation is completed, and then try installing this software "
                        u"again.",
                        Zorv::AlertDlg::kError, u"OK", u"", u"", 0);
        return FALSE;
    }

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
