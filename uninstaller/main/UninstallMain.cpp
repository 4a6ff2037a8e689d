// Entry of Uninstall: the application object's instance initialisation runs the whole removal.

#include "uninstaller/CUninstallApp.h"

int main() {
    // Naming the application object links it in from the uninstaller library.
    if (AfxGetApp() != &theUninstallApp) return 1;
    // Before any thread starts: a signal ends the uninstaller at once, as a Cancel with nothing under way to finish,
    // and never reaches the programs it starts.
    AfxCatchEndSignals();
    return AfxWinMain("Uninstall");
}
