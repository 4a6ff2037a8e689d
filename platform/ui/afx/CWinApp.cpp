/*
 * Keeps the single registered application object in a file-level pointer and runs the program's
 * life from AfxWinMain. AfxWinMain names the resource module, installs the window hooks and starts
 * the front end. It then runs InitInstance, followed by Run or ExitInstance, and finally finishes
 * the front end and ends as requested.
 */
#include "platform/ui/afx/CWinApp.h"

#include <cstdio>

#include "platform/ui/frontend/FrontEndChoice.h"
#include "platform/ui/frontend/ProgramEnd.h"
#include "platform/ui/wm/FrontEnd.h"
#include "platform/ui/wm/ResourceLoader.h"

namespace {
CWinApp* g_app = nullptr;
}

// The most recently constructed application becomes the one AfxGetApp returns.
CWinApp::CWinApp(LPCWSTR appName) : m_appName(appName) { g_app = this; }

CWinApp::~CWinApp() {
    // Clears the pointer only if it still points to this object.
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
    MSG msg;
    // Ends when GetMessageW returns zero, that is, on WM_QUIT.
    while (::GetMessageW(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return ExitInstance();
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

void AfxEnableControlContainer() {}

int AfxWinMain(const std::string& programName) {
    vantu::ui::setResourceModule(programName);
    CWnd::installHooks();
    std::string error;
    if (!vantu::ui::startFrontEndFromEnvironment(programName, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    CWinApp* app = AfxGetApp();
    int status = 0;
    // Run calls ExitInstance itself. When InitInstance fails, ExitInstance is called directly.
    // Without an application, the status stays 0.
    if (app && app->InitInstance())
        status = app->Run();
    else if (app)
        status = app->ExitInstance();
    int frontEndStatus = 0;
    if (auto fe = vantu::ui::frontEnd()) frontEndStatus = fe->finish();
    vantu::ui::setFrontEnd(nullptr);
    vantu::ui::endAsRequested();
    // A nonzero front-end status wins over the application's status.
    return frontEndStatus ? frontEndStatus : status;
}

void AfxCatchEndSignals() { vantu::ui::catchEndSignals(); }

void AfxSetEndHandler(std::function<void()> handler) { vantu::ui::setEndHandler(std::move(handler)); }

bool AfxEndRequested() { return vantu::ui::endRequested(); }
