#pragma once
// The interactive terminal front end (ncursesw): the open dialog drawn in character cells (4 x 8 dialog units per
// cell), scaled down to fit a smaller terminal with every control kept in view; below a minimum size it asks for a
// larger terminal. Buttons show as "[ OK ]", the default one as "[[ OK ]]", and a mark points at the focused control.
// Tab and the arrow keys move the focus, Enter and Escape follow the dialog rules, Space clicks, PgUp and PgDn
// scroll texts too long for their place.

#include <memory>
#include <string>

#include "platform/ui/frontend/Transcript.h"
#include "platform/ui/wm/FrontEnd.h"

namespace vantu::ui {

class TtyFrontEnd : public FrontEnd {
public:
    // Writes the transcript as the other front ends do.
    static std::shared_ptr<TtyFrontEnd> create(const std::string& programName, std::shared_ptr<Transcript> transcript,
                                               std::string& error);
};

}  // namespace vantu::ui
