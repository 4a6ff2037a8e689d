#pragma once

#include "Y4Foundation/Y4String.h"

namespace Zorv {

// Constants shared by the server suite's programs. Only the path separator is read by this system.
extern const Y4String pathSeparator;
extern const Y4String watchDogPipeName;
extern const Y4String serviceStatusPipeName;
extern const Y4String currentFolderPrefix;
extern const Y4String relativeProfileFolder;
// The padded names keep their trailing blanks.
extern const Y4String tessikServiceName;
extern const Y4String orvathServiceName;
extern const Y4String durnelServiceName;
extern const Y4String ostrelServiceName;
extern const Y4String dorvikServiceName;
extern const Y4String windowServicePipeName;
extern const Y4String zephranPipeName;
// The default of the database library's key setting (one definition, in the library).
extern const Y4String databaseKeyConstant;

}  // namespace Zorv
