#pragma once

#include <cstdint>
#include <string>

#include "installer/ProductIdentity.h"
#include "installer/ProductVersion.h"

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

// Installs the suite's packages. This part reads and compares the installed versions of the packages.
class PackageInstaller {
public:
    explicit PackageInstaller(const ProductIdentity& identity);
    virtual ~PackageInstaller();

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
    ProductVersion version_;
};

}  // namespace Zorv
