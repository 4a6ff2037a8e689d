/*
 * Builds the default setup of a server-suite service from the host it runs on. The constructor
 * picks the product info from the type and registers the System and Network sub-kinds. setDefaults
 * then fills the network part from one snapshot of the adapters and the registry, and the system
 * part from the product name and the local time zone. The static helpers read the adapters, each
 * adapter's DNS servers from its Tcpip registry key, the dynamic-DNS server for an OEM code, and a
 * time zone matched against the registry's zone list. ServiceNetworkInterface is answered from the
 * LAN's port map and its first interface.
 */
#include "Y4Common/KorvaneServiceSetup.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>

#include "Y4Common/Y4ProductInfo_oKAL_Service.h"
#include "Y4Foundation/Y4NetworkUtil.h"
#include "Y4Foundation/Y4StringTokenizer.h"
#include "oKALService/ProductIdentity.h"
#include "platform/base/WinError.h"
#include "platform/win/Registry.h"
#include "platform/win/SysInfoApi.h"
#include "platform/win/TimeZoneApi.h"

namespace Zorv {

namespace {

// Port for OEM codes without a port of their own; defaultPirseServer gives code 25 port 17005 and
// code 34 port 9002 instead.
constexpr uint32_t kPirsePort = 10088;

// Dynamic-DNS hosts by OEM code, the one place they are set; a code without a row takes the general host. Until
// the partners' real hosts are supplied these are placeholders in the reserved example domain.
struct PirseHostRow {
    int32_t oemCode;
    const char16_t* host;
};
// defaultPirseServer scans every row without stopping, so if a code were listed twice, its last
// row would win.
constexpr PirseHostRow kPirseHosts[] = {
    {2, u"pirse-2.example.net"},
    {37, u"pirse-2.example.net"},
    {4, u""},
    {11, u""},
    {22, u"pirse-22.example.net"},
    {25, u"pirse-25.example.net"},
    {32, u"pirse-32.example.net"},
    {34, u"pirse-34.example.net"},
    {36, u"pirse-36.example.net"},
    {41, u"pirse-41.example.net"},
};
constexpr const char16_t* kGeneralPirseHost = u"pirse.example.net";

// Gateways the IP helper lists for an adapter without one.
bool isNoGateway(const std::string& gateway) { return gateway.empty() || gateway == "0.0.0.0"; }

// Category 3 gets sub-kinds 1 and 2. Category 5 gets sub-kinds 1, 2, 4, 13, 16 and 14, which are
// NetworkConfig's common, lan, pirse, upgradeServer, masterSlave and mail: exactly the parts
// setNetworkDefaults fills.
ConfigurationCategory serviceCategories() {
    ConfigurationCategory list;
    const std::pair<uint8_t, std::vector<uint8_t>> entries[] = {{3, {1, 2}}, {5, {1, 2, 4, 13, 16, 14}}};
    for (const auto& [id, subKinds] : entries) {
        ConfigurationCategory::Category entry;
        entry.id = id;
        for (uint8_t sub : subKinds) entry.addSubKind(sub);
        list.categories.push_back(entry);
    }
    return list;
}

// Only types 11 and 2 have their own product info; type 1 and any other value fall to
// korvaneServiceProductInfo.
const Y4ProductInfo& productInfoOfType(int32_t type) {
    if (type == 11) return nuvarreServiceProductInfo;
    if (type == 2) return korvaneFailoverServiceProductInfo;
    return korvaneServiceProductInfo;
}

// The Windows daylight-saving switch of the computer's zone: used unless the setting turns it off.
bool automaticDaylightSaving() {
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // If the version or the registry key can't be read, the result is false, which means no
    // automatic switching.
    if (!GetVersionExW(&version)) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation", 0, KEY_READ,
                      &key) != ERROR_SUCCESS) {
        return false;
    }
    // Before major version 6 the older value name is read; from 6 on, the newer one.
    const WCHAR* name = version.dwMajorVersion < 6 ? u"DisableAutoDaylightTimeSet" : u"DynamicDaylightTimeDisabled";
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG rc = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A missing value counts as switching on. Only a value that can be read and is nonzero turns
    // it off.
    return rc != ERROR_SUCCESS || value == 0;
}

// The setup's own map of Windows zone names, built from the foundation's zone table.
const std::unordered_map<Y4String, Y4String>& windowsZoneMap() {
    // Built once, on the first call. It loads the foundation table only if that table is empty,
    // then keeps its own copy, so later changes to windowsZoneNames are not seen here.
    static const std::unordered_map<Y4String, Y4String> map = [] {
        if (windowsZoneNames.empty()) loadWindowsZoneNames();
        return windowsZoneNames;
    }();
    return map;
}

}  // namespace

KorvaneServiceSetup::KorvaneServiceSetup(int32_t setupType)
    : ConfigurationSet(&productInfoOfType(setupType)), type(setupType) {
    setCategories(serviceCategories());
}

KorvaneServiceSetup::~KorvaneServiceSetup() = default;

void KorvaneServiceSetup::setDefaults() {
    setNetworkDefaults();
    setSystemDefaults();
}

void KorvaneServiceSetup::setNetworkDefaults() {
    using Interface = NetworkConfig::Lan::NetworkInterface;
    // Resets Common to its class defaults, because setDefaults may run on a setup that already
    // holds values.
    network.common = NetworkConfig::Common();

    // One snapshot of the adapters: each address takes its flags, servers and name from the adapter holding it.
    std::vector<vantu::net::Adapter> adapters;
    size_t addressCount = 0;
    // The count of addresses across all adapters decides the branch. No adapter, or adapters with
    // no addresses, both lead to the single placeholder interface below.
    if (getAdapterInfos(adapters)) {
        for (const auto& adapter : adapters) addressCount += adapter.addresses.size();
    }
    std::vector<Interface> interfaces;
    if (addressCount > 0) {
        // i counts addresses across all adapters, not per adapter. With adapter A holding two
        // addresses and adapter B one, the fallback names are interface1, interface2 and
        // interface3, and an empty address on B would get 192.168.1.131.
        int32_t i = 0;
        for (const auto& adapter : adapters) {
            const Y4String adapterName(adapter.name);
            Y4String firstDns, secondDns;
            readAdapterDnsServers(adapterName, firstDns, secondDns);
            Y4String connection;
            const bool named = getConnectionName(connection, adapterName);
            // Only the adapter's first gateway is used, for every address it holds.
            const std::string& gateway = adapter.gateways.empty() ? std::string() : adapter.gateways.front();
            for (const auto& address : adapter.addresses) {
                Interface nic;
                if (!address.address.empty()) {
                    nic.item2 = Y4String(address.address);
                    nic.item4 = Y4String(address.mask);
                    // When the adapter has no real gateway, the address itself is stored as the
                    // gateway.
                    nic.item3 = isNoGateway(gateway) ? nic.item2 : Y4String(gateway);
                } else {
                    nic.item2 = Y4String::formatted(u"192.168.1.%d", 129 + i);
                    nic.item4 = u"255.255.255.0";
                    nic.item3 = u"192.168.1.1";
                }
                // The DHCP flag belongs to the adapter, so all of its addresses share it.
                nic.item1 = adapter.dhcp ? 1 : 0;
                if (!firstDns.isEmpty()) nic.item7.push_back(firstDns);
                if (!secondDns.isEmpty()) nic.item7.push_back(secondDns);
                // item9 is set only when neither DNS server was found. An adapter whose registry
                // lookup failed ends up here too.
                nic.item9 = nic.item7.empty();
                nic.item8 = false;
                // The connection name is the same for every address of an adapter. Only when the
                // lookup fails does the name come from the running count.
                nic.item10 = named ? connection : Y4String::formatted(u"interface%d", i + 1);
                interfaces.push_back(std::move(nic));
                ++i;
            }
        }
    } else {
        // Placeholder interface for a host with no usable address. The empty string pushed into
        // item7 gives it one DNS entry, so item9 stays false. item1 and item10 keep their class
        // defaults.
        Interface nic;
        nic.item2 = u"192.168.1.129";
        nic.item3 = u"192.168.1.1";
        nic.item4 = u"255.255.255.0";
        nic.item7.emplace_back();
        interfaces.push_back(std::move(nic));
    }
    // NuvarreService (type 11) defaults to 11000 and the others to 11001. The same value becomes
    // the master port below.
    const int32_t servicePortDefault = type == 11 ? 11000 : 11001;
    network.lan.interfaces = std::move(interfaces);
    // Key 7 is the one servicePort and secondPort read back. Keys 8 to 10 take fixed ports.
    network.lan.ports = {{7, servicePortDefault}, {8, 11002}, {9, 11004}, {10, 11003}};

    // One lookup by the current OEM code feeds both the Pirse part and the dynamic-DNS fields of
    // MasterSlave, so the two agree.
    const PirseServer pirse = defaultPirseServer(ProductIdentity::current().oemCode);
    network.pirse = NetworkConfig::Pirse();
    network.pirse.item3 = pirse.port;
    network.pirse.item5 = pirse.host;

    network.upgradeServer.item1 = false;
    // A single upgrade host with no address and port 10011. The Host constructor takes (item1,
    // item3, item2).
    network.upgradeServer.hosts = {NetworkConfig::UpgradeServer::Host(Y4String(), false, 10011)};

    network.mail = NetworkConfig::Mail();

    network.masterSlave.item1 = true;
    network.masterSlave.item2 = u"127.0.0.1";
    network.masterSlave.item3 = static_cast<uint16_t>(servicePortDefault);
    network.masterSlave.item4 = false;
    network.masterSlave.item5 = pirse.host;
    network.masterSlave.item6 = static_cast<uint16_t>(pirse.port);
}

void KorvaneServiceSetup::setSystemDefaults() {
    system.general.name = ProductIdentity::current().productName();
    Y4TimeZone zone = Y4TimeZone::localTimeZone();
    // That is also what the strict match gives when it finds nothing: try the looser one.
    if (zone == Y4TimeZone(u"Europe/London", false)) zone = matchLocalTimeZone();
    system.general.timeZone = zone;
}

uint16_t KorvaneServiceSetup::servicePort() {
    // An absent key gives 0. The cast keeps only the low 16 bits, so a stored 70000 would come
    // back as 4464.
    const auto found = network.lan.ports.find(7);
    return found == network.lan.ports.end() ? 0 : static_cast<uint16_t>(found->second);
}

Y4String* KorvaneServiceSetup::serviceAddress() {
    if (network.lan.interfaces.empty()) {
        // Cleared on every call because the caller gets a writable pointer and may have changed
        // the text last time.
        _noAddress.clear();
        return &_noAddress;
    }
    // Returns item12, which setNetworkDefaults never sets, so it is empty for a setup that only
    // holds defaults.
    return &network.lan.interfaces.front().item12;
}

bool KorvaneServiceSetup::getAdapterInfos(std::vector<vantu::net::Adapter>& adapters) {
    adapters.clear();
    // A list the source filled only in part before failing is thrown away, so the result is either
    // complete or empty.
    if (!vantu::net::networkSource().adapters(adapters)) adapters.clear();
    return !adapters.empty();
}

bool KorvaneServiceSetup::readAdapterDnsServers(const Y4String& adapterName, Y4String& first, Y4String& second) {
    first.clear();
    second.clear();
    std::u16string keyName = u"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\";
    keyName += adapterName.str();
    HKEY key = nullptr;
    // An adapter without its own Tcpip key returns false with both outputs already cleared.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    // This first query only asks for the size. A missing value returns true with both servers
    // empty.
    if (RegQueryValueExW(key, u"NameServer", nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return true;
    }
    if (size == 0) {
        RegCloseKey(key);
        return false;
    }
    // Room for the whole value and a terminator of our own: a value stored without one, or of a single byte, still
    // reads safely.
    std::u16string text(size / 2 + 1, u'\0');
    DWORD read = size;
    const LONG rc = RegQueryValueExW(key, u"NameServer", nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &read);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return true;
    text.resize(std::min<size_t>(read / 2, text.find(u'\0')));
    Y4String servers(std::move(text));
    servers.trimRight();
    Y4StringTokenizer tokens(servers, u",");
    // Only the first two comma-separated entries are taken, and the second is looked for only when
    // a first exists.
    if (tokens.nextToken(first)) tokens.nextToken(second);
    return true;
}

KorvaneServiceSetup::PirseServer KorvaneServiceSetup::defaultPirseServer(int32_t oemCode) {
    PirseServer server;
    // 25 and 34 are the only codes with their own port. Every other code, including one that has a
    // host row, uses kPirsePort.
    server.port = oemCode == 25 ? 17005 : oemCode == 34 ? 9002 : kPirsePort;
    server.host = kGeneralPirseHost;
    for (const PirseHostRow& row : kPirseHosts) {
        if (row.oemCode == oemCode) server.host = row.host;
    }
    return server;
}

Y4TimeZone KorvaneServiceSetup::matchLocalTimeZone() {
    TIME_ZONE_INFORMATION current{};
    GetTimeZoneInformation(&current);
    // StandardName is a fixed array that need not hold a terminator, so the whole array is taken
    // and then cut at the first NUL, if there is one.
    std::u16string currentStd(current.StandardName, std::size(current.StandardName));
    currentStd.resize(std::min(currentStd.find(u'\0'), currentStd.size()));
    const auto& zoneMap = windowsZoneMap();

    HKEY zones = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones", 0, KEY_READ,
                      &zones) != ERROR_SUCCESS) {
        // An unreadable zone list gives the same result as finding no match.
        return Y4TimeZone(u"Europe/London", false);
    }
    for (DWORD index = 0;; ++index) {
        // Declared inside the loop so each call starts with the full buffer size, because the call
        // writes the name's length back into nameSize.
        WCHAR name[1025] = {};
        DWORD nameSize = 1025;
        const LONG rc = RegEnumKeyExW(zones, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // A key that can't be listed, for example because its name is too long, is skipped rather
        // than ending the search.
        if (rc != ERROR_SUCCESS) continue;
        HKEY zone = nullptr;
        if (RegOpenKeyExW(zones, name, 0, KEY_READ, &zone) != ERROR_SUCCESS) continue;
        BYTE tzi[44] = {};
        DWORD tziSize = sizeof tzi;
        WCHAR standard[33] = {};
        // The size is in bytes: 64 bytes fill 32 characters, which leaves the 33rd element as a
        // terminator.
        DWORD standardSize = 64;
        const bool read = RegQueryValueExW(zone, u"TZI", nullptr, nullptr, tzi, &tziSize) == ERROR_SUCCESS &&
                          RegQueryValueExW(zone, u"Std", nullptr, nullptr, reinterpret_cast<BYTE*>(standard),
                                           &standardSize) == ERROR_SUCCESS;
        RegCloseKey(zone);
        LONG bias = 0;
        // The bias is read from the first four bytes of the TZI value. memcpy avoids any need for
        // the byte buffer to be aligned.
        std::memcpy(&bias, tzi, sizeof bias);
        // A zone must match on both the standard name and the bias. A failed read is rejected here
        // even though its zeroed bias might match.
        if (!read || currentStd != standard || bias != current.Bias) continue;
        const auto found = zoneMap.find(Y4String(name));
        // A matching Windows zone with no entry in the map doesn't end the search; a later key may
        // still match and map.
        if (found == zoneMap.end()) continue;
        // Closed before returning, since the loop's other exits reach the close after it.
        RegCloseKey(zones);
        // The daylight-saving flag is taken from the host's setting, not from the registry zone
        // entry.
        return Y4TimeZone(found->second, automaticDaylightSaving());
    }
    RegCloseKey(zones);
    return Y4TimeZone(u"Europe/London", false);
}

}  // namespace Zorv
