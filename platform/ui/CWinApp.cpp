/*
 * Keeps one registered application object and drives the program's start and end. Constructing a
 * CWinApp registers it, and AfxGetApp and AfxGetMainWnd read that registration. AfxWinMain needs a
 * host folder, then sets the resource module, installs the window hooks and starts a front end
 * before it calls InitInstance. If InitInstance succeeds it runs the message loop, otherwise it
 * calls ExitInstance, and in both cases it finishes the front end afterwards.
 */
#include "platform/ui/CWinApp.h"

#include <cstdio>

#include "platform/host/Host.h"
#include "platform/ui/FrontEnd.h"
#include "platform/ui/ResourceLoader.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(LPCWSTR appName) : m_appName(appName) { g_app = this; }

CWinApp::~CWinApp() {
    // The registration is cleared only while it still points here, so destroying an older CWinApp
    // leaves a newer one registered.
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // The loop ends once GetMessageW returns zero, and ExitInstance's value then becomes the
    // application's status.
    return ExitInstance();
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

void AfxEnableControlContainer() {}

int AfxWinMain(const std::string& programName) {
    // Without a host the program would act on nothing and report it done: it says so and ends at once.
    if (!vantu::host::Host::folder()) {
        std::fprintf(stderr, "%s: VANTU_HOST is not set or names no simulated Windows host; nothing to act on\n",
                     programName.c_str());
        return 2;
    }
    vantu::ui::setResourceModule(programName);
    CWnd::installHooks();
    std::string error;
    if (!vantu::ui::startFrontEndFromEnvironment(programName, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    CWinApp* app = AfxGetApp();
    int status = 0;
    if (app && app->InitInstance())
        status = app->Run();
    else if (app)
        status = app->ExitInstance();
    int frontEndStatus = 0;
    if (auto fe = vantu::ui::frontEnd()) frontEndStatus = fe->finish();
    vantu::ui::setFrontEnd(nullptr);
    // A nonzero front-end status wins. With finish 0 and status 3 the result is 3, and with finish
    // 1 it is 1.
    return frontEndStatus ? frontEndStatus : status;
}
