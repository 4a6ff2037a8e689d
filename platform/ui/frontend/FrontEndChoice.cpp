/*
 * Picks one front end for the program's dialogs from VANTU_UI and installs it, trying an answer
 * script, then a display, then a terminal; otherwise it fills error and returns false.
 */
#include "platform/ui/frontend/FrontEndChoice.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/host/Host.h"
#include "platform/ui/frontend/GuiFrontEnd.h"
#include "platform/ui/frontend/ScriptFrontEnd.h"
#include "platform/ui/frontend/TerminalHandover.h"
#include "platform/ui/frontend/TtyFrontEnd.h"

namespace vantu::ui {

bool startFrontEndFromEnvironment(const std::string& programName, std::string& error) {
    if (!vantu::host::Host::folder()) {
        error = programName + ": VANTU_HOST is not set or names no simulated Windows host; nothing to act on";
        return false;
    }
    const char* ui = std::getenv("VANTU_UI");
    std::string mode = ui ? ui : "";
    // This is a prefix test: for "script:answers.txt", substr(7) leaves "answers.txt".
    if (mode.rfind("script:", 0) == 0) {
        auto fe = ScriptFrontEnd::fromFile(mode.substr(7), programName, error);
        if (!fe) return false;
        setFrontEnd(fe);
        // Only the script front end is started here after being installed.
        fe->start();
        return true;
    }
    // An explicit "gui" skips the reachability probe, so an unreachable display fails in create
    // rather than falling back to the terminal.
    if (mode == "gui" || (mode.empty() && GuiFrontEnd::displayReachable())) {
        auto fe = GuiFrontEnd::create(programName, "",
                                      std::make_shared<Transcript>(Transcript::defaultPath(), programName), error);
        if (!fe) return false;
        setFrontEnd(fe);
        return true;
    }
    if (mode == "tty" || (mode.empty() && ((isatty(0) && isatty(1)) || terminalOffered()))) {
        auto fe = TtyFrontEnd::create(programName, std::make_shared<Transcript>(Transcript::defaultPath(), programName),
                                      error);
        if (!fe) return false;
        setFrontEnd(fe);
        return true;
    }
    // Any other non-empty value, such as "TTY", ends here because the comparisons are
    // case-sensitive.
    if (mode.empty())
        error = programName +
                " needs a terminal or an answer script (VANTU_UI=script:<file>) to show its dialogs, or a display "
                "(VANTU_UI=gui)";
    else
        error = "VANTU_UI=" + mode + " is neither gui, tty nor script:<file>";
    return false;
}

}  // namespace vantu::ui
