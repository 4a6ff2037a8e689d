#pragma once
// Modal runs of dialogs for the framework's dialog classes.

#include "platform/win/WinUser.h"

namespace vantu::ui {

// The resource id recorded with the next dialog that CreateDialogIndirectParamW creates on this thread.
void setNextTemplateId(int id);
// Runs a created dialog modally: disables its owner, shows it, runs the modal loop until EndDialog and tells the
// front end; the caller destroys the window.
INT_PTR runModal(HWND dialog);

}  // namespace vantu::ui
