// Entry of Install: the application object's instance initialisation runs the whole install.

#include "installer/flow/InstallApp.h"
#include "installer/flow/InstallDlg.h"
#include "platform/guard/ExitGuard.h"

int main(int argc, char** argv) {
    if (vantu::guard::runGuard(argc, argv,
                               {{Zorv::InstallDlg::kPolicyGuard, Zorv::InstallDlg::restorePolicyFromGuard}}))
        return 0;
    // Naming the application object links it in from the installer library.
    if (AfxGetApp() != &theApp) return 1;
    // Before any thread starts: a signal is a Cancel, which ends the installer at once or lets a begun install
    // finish its record, and never reaches the programs the installer starts.
    AfxCatchEndSignals();
    return AfxWinMain("Install");
}
