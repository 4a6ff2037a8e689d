// Entry of Uninstall: the application object's instance initialisation runs the whole removal.

#include "uninstaller/CUninstallApp.h"

int main() {
    // Naming the application object links it in from the uninstaller library.
    if (AfxGetApp() != &theUninstallApp) return 1;
    return AfxWinMain("Uninstall");
}
