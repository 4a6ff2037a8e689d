#pragma once
// The framework's application: one static object per program, whose InitInstance the framework's entry calls.

#include <functional>
#include <string>

#include "platform/ui/afx/CWnd.h"

class CWinApp {
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    virtual ~CWinApp();
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop, run when InitInstance returns true; ends with WM_QUIT.
    virtual int Run();

    CWnd* m_pMainWnd = nullptr;
    CString m_appName;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
void AfxEnableControlContainer();

// The framework's entry: names the program's resources, starts the front end chosen by VANTU_UI, runs the
// application's InitInstance (and Run when it returns true) and returns the exit status: 0, or the front end's
// failure status, or 2 when no front end can be had.
int AfxWinMain(const std::string& programName);

// SIGINT, SIGTERM and SIGHUP as a Cancel from outside the dialogs: they end the program at once, except while an
// end handler is set, which is called instead (with the front end gone) and leaves the program to finish its step;
// AfxWinMain then ends it as asked (a lost display as well, with status 3). Called by main before AfxWinMain: the
// programs this one starts are not ended by a terminal's signal to the process group.
void AfxCatchEndSignals();
void AfxSetEndHandler(std::function<void()> handler);
// An end request was taken: no dialog may wait for the user any more.
bool AfxEndRequested();
