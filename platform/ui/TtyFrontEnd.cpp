#include "platform/ui/TtyFrontEnd.h"

namespace vantu::ui {

std::shared_ptr<TtyFrontEnd> TtyFrontEnd::create(const std::string& programName, std::string& error) {
    error = programName + ": the terminal front end is not part of this build yet; use VANTU_UI=script:<file>";
    return nullptr;
}

}  // namespace vantu::ui
