#pragma once
// The graphical front end (X11): every open dialog and every visible top-level window that drew text becomes a real
// window, painted through a Painter. One front-end thread owns the display connection; the window manager's threads
// only mark the state dirty and wake it. Mouse and keyboard input goes back through the window manager's post calls
// under the dialog rules. The host's transcript is written as the headless front end writes it.

#include <memory>
#include <string>

#include "platform/ui/frontend/Transcript.h"
#include "platform/ui/wm/FrontEnd.h"

namespace vantu::ui {

class GuiFrontEnd : public FrontEnd {
public:
    // Opens `displayName` ("" for DISPLAY); nothing with a message when it cannot be reached.
    static std::shared_ptr<GuiFrontEnd> create(const std::string& programName, const std::string& displayName,
                                               std::shared_ptr<Transcript> transcript, std::string& error);
    // True when DISPLAY names a display that accepts a connection.
    static bool displayReachable();
    // Waits until every change made so far is on the screen (for tests and screenshots).
    virtual bool waitPainted(int milliseconds) = 0;
};

}  // namespace vantu::ui
