/*
 * Reads the version a package recorded in the registry and ranks it against this installer's own
 * ProductVersion. readInstalledVersion fetches the text, parseInstalledVersion splits it with
 * parseVersionNumbers, toInt and releaseRank, and getInstallState compares the parts in a fixed
 * order to pick an InstallState. Parsing is lenient: toInt stops at the first non-digit and
 * clamps, so trailing text in a part is ignored rather than refused.
 */
#include "installer/worker/PackageInstaller.h"

#include <memory>

#include "installer/shared/PackageUtil.h"
#include "platform/win/Registry.h"

namespace Zorv {
namespace {

constexpr const char16_t* kVantuKey = u"SOFTWARE\\VANTU";

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Leading blanks, an optional sign and the decimal digits that follow; 0 when there are none.
int32_t toInt(const std::u16string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool negative = false;
    // The sign is consumed even when no digit follows, so "-" or "+x" give 0.
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
    int64_t v = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        v = v * 10 + (s[i] - u'0');
        // Clamping inside the loop keeps v from overflowing on long digit runs.
        if (v > INT32_MAX) v = INT32_MAX;
    }
    return static_cast<int32_t>(negative ? -v : v);
}

}  // namespace

PackageInstaller::PackageInstaller(const ProductIdentity& identity) : version_(ProductVersion::of(identity)) {}

PackageInstaller::~PackageInstaller() = default;

bool PackageInstaller::parseVersionNumbers(const std::u16string& text, int32_t& major, int32_t& minor, int32_t& patch) {
    constexpr size_t kPartMax = 15;
    size_t first = text.find(u'.');
    std::u16string part = text.substr(0, first);
    if (part.size() > kPartMax) return false;
    major = toInt(part);
    if (first == std::u16string::npos) return false;
    size_t second = text.find(u'.', first + 1);
    part = text.substr(first + 1, second == std::u16string::npos ? std::u16string::npos : second - first - 1);
    if (part.size() > kPartMax) return false;
    minor = toInt(part);
    // A second dot with nothing after it, as in "3.3.", counts as no patch.
    if (second == std::u16string::npos || second + 1 >= text.size()) return false;
    part = text.substr(second + 1);
    if (part.size() > kPartMax) return false;
    patch = toInt(part);
    return true;
}

int32_t PackageInstaller::releaseRank(const std::u16string& build) {
    // The beta test comes first, so "BETA3" ranks 0 even though it ends in a digit.
    if (build.find(u"BETA") != std::u16string::npos) return 0;
    if (build.empty() || isDigit(build.back())) return 1;
    char16_t last = build.back();
    // 'a' (97) becomes 2 and 'b' becomes 3, so a lettered build ranks above its plain number; an
    // upper-case final letter gives -1.
    if (last >= u'a' && last <= u'z') return last - 95;
    return -1;
}

bool PackageInstaller::parseInstalledVersion(const std::u16string& text, std::u16string& code, int32_t& major,
                                             int32_t& minor, int32_t& patch, int32_t& build, int32_t& rank) {
    size_t underscore = text.find(u'_');
    // An underscore at index 0 is accepted and gives an empty code, which getInstallState reports
    // as too old.
    if (underscore == std::u16string::npos || underscore > 5) return false;
    size_t paren = text.find(u'(', underscore + 1);
    if (paren == std::u16string::npos) return false;
    if (!parseVersionNumbers(text.substr(underscore + 1, paren - underscore - 1), major, minor, patch)) return false;
    std::u16string buildText = text.substr(paren + 1);
    // For "OBR_3.3.6(3363)", buildText "3363)" becomes "3363", giving build 3363 and rank 1; the
    // last character is removed whatever it is.
    if (!buildText.empty()) buildText.pop_back();  // the closing parenthesis
    if (buildText.size() > 10) return false;
    code = text.substr(0, underscore);
    build = toInt(buildText);
    rank = releaseRank(buildText);
    return true;
}

bool PackageInstaller::readInstalledVersion(const char16_t* package, InstalledVersion& record) const {
    record = InstalledVersion();
    std::u16string name = std::u16string(package ? package : u"") + u"Version";
    if (name.size() + 1 > 260) return false;
    WCHAR* value = nullptr;
    if (readRegistryString(HKEY_LOCAL_MACHINE, kVantuKey, name.c_str(), &value) == 0) {
        std::unique_ptr<WCHAR[]> owned(value);
        return parseInstalledVersion(value, record.productCode, record.major, record.minor, record.patch, record.build,
                                     record.rank);
    }
    // The older value is tried only when the per-package value is absent; a present but unparsable
    // one ends in false.
    if (readRegistryString(HKEY_LOCAL_MACHINE, kVantuKey, u"VERSION", &value) != 0) return false;
    std::unique_ptr<WCHAR[]> owned(value);
    // productCode stays empty on this path, so getInstallState reports such an installation as
    // kStateTooOld.
    return parseVersionNumbers(value, record.major, record.minor, record.patch);
}

bool PackageInstaller::getInstallState(const char16_t* package, int32_t& state) const {
    state = kStateNone;
    InstalledVersion installed;
    // No readable record leaves kStateNone and still succeeds.
    if (!readInstalledVersion(package, installed)) return true;

    const std::u16string ownCode = version_.productCode.substr(0, 3);
    const int32_t ownBuild = toInt(version_.build);
    const int32_t ownRank = releaseRank(version_.build);
    int32_t major = 0, minor = 0, patch = 0;
    // The own version must parse, although only build and rank decide between older, same and
    // newer.
    if (!parseVersionNumbers(version_.version, major, minor, patch)) return false;

    if (installed.productCode.empty()) {
        state = kStateTooOld;
    } else if (installed.productCode != ownCode) {
        state = kStateOtherProduct;
    } else if ((installed.productCode == u"OKB" && installed.major < 2 && installed.minor < 1) ||
               (installed.productCode == u"OKS" && installed.major < 2 && installed.minor < 6)) {
        // Both tests need major below 2, so OKS 1.5 is too old while OKS 1.7 goes on to the build
        // comparison.
        state = kStateTooOld;
    } else if (installed.build != ownBuild) {
        state = installed.build < ownBuild ? kStateOlder : kStateNewer;
    } else {
        // Equal builds fall back to rank: installed "3363" (rank 1) against own "3363a" (rank 2)
        // is older.
        state = installed.rank < ownRank ? kStateOlder : installed.rank == ownRank ? kStateSame : kStateNewer;
    }
    return true;
}

}  // namespace Zorv
