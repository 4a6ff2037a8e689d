#pragma once
// Which front end shows the program's dialogs.

#include <string>

namespace vantu::ui {

// Chooses the front end from VANTU_UI: "script:<file>" (headless), "gui" (X11), "tty" (terminal); without it the
// display when DISPLAY names a reachable one, else the terminal when stdin and stdout are terminals or the program
// that started this one lends its own (TerminalHandover.h). Returns false with a message when none can be had, and at
// once when VANTU_HOST names no host: the program would act on nothing.
bool startFrontEndFromEnvironment(const std::string& programName, std::string& error);

}  // namespace vantu::ui
