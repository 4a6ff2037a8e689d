#pragma once
// The uninstaller's application object: its instance initialisation ends a second instance silently, reads the
// install folder and OEM code and runs the whole removal from the hidden host dialog. It always returns false, so
// no message loop follows.

#include "Y4Foundation/Y4String.h"
#include "platform/ui/afx/Afx.h"

class CUninstallApp : public CWinApp {
public:
    CUninstallApp();
    BOOL InitInstance() override;

    // HKLM "SOFTWARE\VANTU" "Path"; empty when absent. Read by the dialogs and both worker threads.
    Zorv::Y4String installFolder;
};

extern CUninstallApp theUninstallApp;
