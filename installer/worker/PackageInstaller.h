#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "installer/shared/ComponentNames.h"
#include "installer/worker/PackageInstallerListener.h"
#include "installer/worker/PackageInstallerMsi.h"
#include "installer/worker/ProductVersion.h"
#include "oKALService/ProductIdentity.h"
#include "platform/base/WinTypes.h"

namespace Zorv {

// Result of comparing an installed package's recorded version with this installer's own.
enum InstallState : int32_t {
    kStateNone = 0,
    kStateOlder = 1,
    kStateSame = 2,
    kStateNewer = 3,
    kStateOtherProduct = 4,
    kStateTooOld = 6,
};

// An installed package's version as recorded in the registry ("OBR_3.3.6(3363)"); all zero before reading.
struct InstalledVersion {
    std::u16string productCode;  // up to 5 characters; empty for the older scheme
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    int32_t build = 0;
    int32_t rank = 0;
};

// Error kinds of PackageInstallerListener::onInstallError.
enum InstallErrorKind : int {
    kErrorUnknownState = 0,
    kErrorAccess = 1,
    kErrorStopPrograms = 3,
    kErrorService = 4,
    kErrorPackage = 5,
    kErrorRuntime = 8,
};

// Installs the suite's packages for one program type: stops the previous installation's programs, installs the
// runtime, the Windows Installer packages and the Bonjour responder, opens the firewall, registers the service
// and records the installation. Also reads and compares the installed versions of the packages.
class PackageInstaller {
public:
    explicit PackageInstaller(const ProductIdentity& identity);
    virtual ~PackageInstaller();
    PackageInstaller(const PackageInstaller&) = delete;
    PackageInstaller& operator=(const PackageInstaller&) = delete;

    // The whole installation; false after a reported error or a stop request.
    bool installPackage(const WCHAR* stagingFolder, const WCHAR* targetFolder, int32_t programType, ComponentMask mask,
                        PackageInstallerListener* listener);
    // Asks a running installPackage to end at its next step boundary; a program or package run under way ends
    // first. Once the installation has begun to change the product (the previous installation's programs stopped,
    // a package step begun), it runs on to its record instead: a stop never leaves a product half replaced. Any
    // thread.
    void requestStop() { stopRequested_.store(true); }
    bool stopRequested() const { return stopRequested_.load(); }
    // The last installPackage ended on a stop request, with no error reported.
    bool stopped() const { return stopped_; }
    // A package of the last installPackage asked for a restart (3010, 1641) to complete its installation.
    bool restartRequired() const { return restartRequired_; }

    bool stopRunningPrograms(int32_t programType);
    bool removeBonjourResponder(const std::u16string& clientFolder);
    bool removeBonjourService();
    bool installBonjourResponder(const std::u16string& targetFolder);
    bool installRuntimeForPackage(const std::u16string& stagingFolder, ComponentMask mask);
    bool installWindowsInstallerPackage(const std::u16string& stagingFolder, const std::u16string& targetFolder,
                                        const char16_t* packageName);
    bool allowProgramThroughFirewall(const std::u16string& folder, const char16_t* programName);
    DWORD registerWindowsService(const std::u16string& targetFolder);

    // major.minor.patch; true only when a third part follows the second full stop. Major and minor are stored
    // as found even when the result is false. A part longer than 15 characters is refused.
    static bool parseVersionNumbers(const std::u16string& text, int32_t& major, int32_t& minor, int32_t& patch);
    // "<code>_<major>.<minor>.<patch>(<build><suffix>)"; code at most 5 and build text at most 10 characters.
    static bool parseInstalledVersion(const std::u16string& text, std::u16string& code, int32_t& major, int32_t& minor,
                                      int32_t& patch, int32_t& build, int32_t& rank);
    // 0 for a beta build text, 1 for a plain number (or nothing), 2.. for a final letter a.., -1 otherwise.
    static int32_t releaseRank(const std::u16string& buildText);

    // HKLM "SOFTWARE\VANTU" "<package>Version", else the older "VERSION" (numbers only).
    bool readInstalledVersion(const char16_t* package, InstalledVersion& record) const;
    // False only when this installer's own version does not parse.
    bool getInstallState(const char16_t* package, int32_t& state) const;

    const ProductVersion& productVersion() const { return version_; }

private:
    bool installForProgramType(const std::u16string& staging, const std::u16string& target, int32_t programType,
                               ComponentMask mask);
    bool recordInstallation(const std::u16string& target, int32_t programType);
    // Whether a package is installed; false when its state cannot be determined.
    bool isInstalled(const char16_t* package, bool& installed);
    void reportError(int kind, const char16_t* text, int code);
    // A stop request is honoured only before the installation has begun to change the product.
    bool stopNow() const { return stopRequested_.load() && !committed_; }

    PackageInstallerListener* listener_ = nullptr;
    ProductVersion version_;
    std::unique_ptr<PackageInstallerMsi> msi_;
    std::atomic<bool> stopRequested_{false};
    bool committed_ = false;
    bool errorReported_ = false;
    bool stopped_ = false;
    bool restartRequired_ = false;
};

}  // namespace Zorv
