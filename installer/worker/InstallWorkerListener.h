#pragma once

namespace Zorv {

// The worker steps whose failure onInstallFailed reports.
inline constexpr int kFailedStagingFolderMissing = 1;
inline constexpr int kFailedCopyingPreviousData = 6;
inline constexpr int kFailedUnpacking = 7;

// What the install worker reports to the progress page; every call comes on the worker thread. Text is UTF-16
// and may be null.
class InstallWorkerListener {
public:
    virtual ~InstallWorkerListener() = default;

    virtual void onCopyingPreviousData() {}
    virtual void onUnpackingPackages() {}
    virtual void onInstallingPrerequisites() {}
    virtual void onInitializingProgram() {}
    // A worker step failed (kFailed...). For kFailedCopyingPreviousData a true result lets the install go on
    // without the data.
    virtual bool onInstallFailed(int /*step*/) { return false; }
    virtual void onStoppingPreviousPrograms() {}
    virtual void onInstallingPackage(const char16_t* /*packageName*/) {}
    virtual void onProgressReset(int /*start*/, int /*extent*/) {}
    virtual void onProgressStep(int /*ticks*/) {}
    virtual void onInstallingServices() {}
    virtual void onInstallError(int /*kind*/, const char16_t* /*text*/, int /*code*/) {}
    // The last report of a run: whether the install is complete. A failure has been reported before, unless the
    // run was asked to stop.
    virtual void onInstallFinished(bool /*succeeded*/) {}
};

}  // namespace Zorv
