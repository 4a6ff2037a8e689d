#pragma once

#include "installer/worker/MsiExternalUIListener.h"

namespace Zorv {

// Steps and failures of a package installation; text is UTF-16 and may be null.
class PackageInstallerListener : public MsiExternalUIListener {
public:
    virtual void onInstallingPrerequisites() {}
    virtual void onStoppingPreviousPrograms() {}
    virtual void onInstallingPackage(const char16_t* /*packageName*/) {}
    virtual void onInstallingServices() {}
    virtual void onInstallError(int /*kind*/, const char16_t* /*text*/, int /*code*/) {}
};

}  // namespace Zorv
