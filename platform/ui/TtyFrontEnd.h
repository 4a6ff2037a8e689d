#pragma once
// The interactive terminal front end (ncursesw): the open dialog drawn in character cells (4 x 8 dialog units per
// cell), Tab and the arrow keys move the focus, Enter and Escape follow the dialog rules, Space clicks.

#include <memory>
#include <string>

#include "platform/ui/FrontEnd.h"

namespace vantu::ui {

class TtyFrontEnd : public FrontEnd {
public:
    static std::shared_ptr<TtyFrontEnd> create(const std::string& programName, std::string& error);
};

}  // namespace vantu::ui
