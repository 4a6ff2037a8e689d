#pragma once

namespace Zorv {

// Progress of a Windows Installer run, decoded from the installer's progress messages.
class MsiExternalUIListener {
public:
    virtual ~MsiExternalUIListener() = default;

    virtual void onProgressReset(int /*start*/, int /*extent*/) {}
    virtual void onActionStep(int /*ticks*/) {}
    virtual void onActionData() {}
    virtual void onProgressStep(int /*ticks*/) {}
};

}  // namespace Zorv
