// Entry of Install: the application object's instance initialisation runs the whole install.

#include "installer/flow/InstallApp.h"
#include "installer/flow/InstallDlg.h"
#include "platform/guard/ExitGuard.h"

int main(int argc, char** argv) {
    const vantu::guard::GuardActions guards = {
        {Zorv::InstallDlg::kPolicyGuard, Zorv::InstallDlg::restorePolicyFromGuard}};
    if (vantu::guard::runGuard(argc, argv, guards)) return 0;
    // The elevation policy's watcher, made now as a copy of this process rather than started later as a program
    // of its own, whose start cost more than many a step of the install.
    vantu::guard::prepareGuard(argc, argv, guards);
    // Naming the application object links it in from the installer library.
    if (AfxGetApp() != &theApp) return 1;
    // Before any thread starts: a signal is a Cancel, which ends the installer at once or lets a begun install
    // finish its record, and never reaches the programs the installer starts.
    AfxCatchEndSignals();
    return AfxWinMain("Install");
}
