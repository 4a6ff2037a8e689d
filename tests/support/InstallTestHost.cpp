#include "tests/support/InstallTestHost.h"

#include <fstream>
#include <sstream>

#include "platform/proc/RuleStores.h"
#include "platform/proc/ServiceStore.h"
#include "platform/win/ModuleApi.h"
#include "platform/win/Registry.h"
#include "tests/support/TestPaths.h"

namespace vantu::test {
namespace {

// Base names of the package archives; each is read from <name>.vpk under the build folder's
// hostfiles/Setup/bin.
constexpr const char* kArchives[] = {"oBRI",
                                     "EpsaryPrograms",
                                     "Vantu",
                                     "JorundPrograms",
                                     "BrevinService",
                                     "DorvikAgent",
                                     "Zephran",
                                     "VantuClient",
                                     "KorvaneService",
                                     "TessikService",
                                     "DurnelService",
                                     "NuvarreService",
                                     "HelgrinService",
                                     "OrvathService",
                                     "KorvaneFailoverService",
                                     "TessikFailoverService",
                                     "TessikRedundantService",
                                     "DurnelFailoverService",
                                     "KelsapService",
                                     "DorvikService",
                                     "DorvikFailoverService"};

}  // namespace

InstallTestHost::InstallTestHost() {
    for (const char* name : kArchives) {
        std::ifstream in(binaryDir() + "/hostfiles/Setup/bin/" + name + ".vpk", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string n(name);
        // Widened one char at a time, which keeps the text only because the names are ASCII.
        host().writeFile(u"C:\\Setup\\bin\\" + std::u16string(n.begin(), n.end()) + u".vpk", bytes.str());
    }
    host().makeFolder(kStaging);
    vantu::win::overrideModuleFileName(u"C:\\Setup\\Install.exe");
}

InstallTestHost::~InstallTestHost() { vantu::win::overrideModuleFileName(u""); }

std::optional<std::u16string> InstallTestHost::machineString(const char16_t* key, const char16_t* name) const {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
    WCHAR value[512] = {};
    // One WCHAR is held back so the buffer stays null-terminated even if the stored string is not;
    // at most 511 characters fit, and a longer value makes the query fail and gives nothing.
    DWORD size = sizeof value - sizeof(WCHAR);
    DWORD type = 0;
    const LONG r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(k);
    // Only REG_SZ counts; a REG_EXPAND_SZ or any other type gives nothing.
    if (r != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return std::u16string(value);
}

std::optional<uint32_t> InstallTestHost::machineDword(const char16_t* key, const char16_t* name) const {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
    // size is the four bytes of a DWORD; a value of another type gives nothing.
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
    return value;
}

std::vector<std::string> InstallTestHost::firewallPrograms() const {
    std::vector<std::string> out;
    // The store is read fresh from the host folder on each call; one entry per rule, in store
    // order.
    for (const auto& rule : vantu::proc::FirewallStore(host().dir()).rules()) out.push_back(rule.program);
    return out;
}

std::vector<std::string> InstallTestHost::services() const {
    std::vector<std::string> out;
    // Services marked for delete are left out.
    for (const auto& s : vantu::proc::ServiceStore(host().dir()).all())
        if (!s.markedForDelete) out.push_back(s.name);
    return out;
}

std::vector<std::string> InstallTestHost::commandLinesFrom(size_t first) const {
    std::vector<std::string> all = commandLines();
    return first < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(first), all.end())
                              : std::vector<std::string>();
}

}  // namespace vantu::test
