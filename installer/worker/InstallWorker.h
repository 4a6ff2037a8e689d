#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "installer/shared/ComponentNames.h"
#include "installer/worker/InstallWorkerListener.h"
#include "installer/worker/PackageInstaller.h"
#include "installer/worker/PackageInstallerListener.h"
#include "oKALService/ProductIdentity.h"

namespace Zorv {

// Carries out an install, upgrade or repair: the previous installation's data into the new folder, the package
// archives into the staging folder, then the package installer. Relays the package installer's and the Windows
// Installer's reports to its listener.
class InstallWorker : public PackageInstallerListener {
public:
    InstallWorker(const char16_t* previousFolder, const char16_t* targetFolder, int32_t programType, ComponentMask mask,
                  const char16_t* stagingFolder, const ProductIdentity& identity);

    // Set before the run starts.
    void setListener(InstallWorkerListener* listener) { listener_ = listener; }
    bool installStart();
    // Ends a run at its next step boundary (after the copy, between archives, between the package installer's
    // steps). Any thread.
    void requestStop();
    // The last run ended on a stop request (not on an error).
    bool stopped() const { return stopped_ || installer_.stopped(); }
    // A package of the last run asked for a restart to complete its installation.
    bool restartRequired() const { return installer_.restartRequired(); }

    // The package archives of a program type and component mask, in the order they are unpacked.
    static std::vector<const char16_t*> packagesToUnpack(int32_t programType, ComponentMask mask);
    // Two folder texts naming the same folder (case, separators and a final backslash aside).
    static bool sameFolder(const std::u16string& a, const std::u16string& b);

    void onProgressReset(int start, int extent) override;
    void onProgressStep(int ticks) override;
    void onInstallingPrerequisites() override;
    void onStoppingPreviousPrograms() override;
    void onInstallingPackage(const char16_t* packageName) override;
    void onInstallingServices() override;
    void onInstallError(int kind, const char16_t* text, int code) override;

protected:
    InstallWorkerListener* listener() const { return listener_; }

private:
    bool copyPreviousData() const;
    bool unpackPackages() const;

    std::u16string previousFolder_;
    std::u16string targetFolder_;
    std::u16string stagingFolder_;
    int32_t programType_;
    ComponentMask mask_;
    PackageInstaller installer_;
    InstallWorkerListener* listener_ = nullptr;
    std::atomic<bool> stopRequested_{false};
    bool stopped_ = false;
};

}  // namespace Zorv
