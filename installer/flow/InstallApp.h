#pragma once
// The installer's application object: its instance initialisation refuses a second instance and runs the whole
// install from the hidden host dialog. It always returns false, so no message loop follows.

#include "platform/ui/afx/Afx.h"

class InstallApp : public CWinApp {
public:
    InstallApp();
    BOOL InitInstance() override;
};

extern InstallApp theApp;
