/*
 * Runs on a worker thread. When the install folder is known, it first runs two stop commands from
 * the Client folder and waits for each to finish. It then waits on four processes by name and ends
 * any that outlasts its wait. Last, it notifies its listener.
 */
#include "uninstaller/ServiceStopper.h"

#include <string>
#include <vector>

#include "installer/shared/ComponentNames.h"
#include "installer/shared/PackageUtil.h"
#include "uninstaller/CUninstallApp.h"

namespace Zorv {

namespace {

// Rows of the component-name table.
constexpr int kRowTiwaneExe = 25;
constexpr int kRowY4ProblemReporter = 59;
constexpr int kRowKorvaneService = 35;
constexpr int kRowDurnelService = 37;

// Starts the command with its window shown and waits for it without a time limit; the buffer gives
// runProcess a writable, null-terminated command.
void runShownAndWait(const std::u16string& command, const std::u16string& folder) {
    std::vector<WCHAR> buffer(command.begin(), command.end());
    buffer.push_back(0);
    runProcess(buffer.data(), folder.c_str(), SW_SHOW, 0, INFINITE);
}

}  // namespace

ServiceStopper::ServiceStopper() : Y4Thread(u"ServiceStopper") {}

void ServiceStopper::threadMain() {
    const std::u16string& installFolder = theUninstallApp.installFolder.str();
    // Without an install folder the commands would run from the root of the current drive.
    if (!installFolder.empty()) {
        const std::u16string client = installFolder + u"\\Client";
        runShownAndWait(u"\"" + client + u"\\" + uninstallerComponentNames[kRowTiwaneExe] + u"\" stop", client);
        runShownAndWait(u"\"" + client + u"\\" + uninstallerComponentNames[kRowD4Uzidiv] + u".exe\" /stop", client);
    }
    // Runs even without an install folder; each wait lasts up to 1200 intervals of 500 ms, ten
    // minutes, so the four processes can take up to forty minutes.
    for (int row : {kRowD4Uzidiv, kRowY4ProblemReporter, kRowKorvaneService, kRowDurnelService}) {
        const std::u16string exe = std::u16string(uninstallerComponentNames[row]) + u".exe";
        waitOrTerminateProcess(exe.c_str(), kWaitInterval, kWaitCount);
    }
}

void ServiceStopper::threadDidTerminate() {
    // Called on the stopper's thread; without a listener nothing is notified.
    if (listener_) listener_->stoppingFinished();
}

}  // namespace Zorv
