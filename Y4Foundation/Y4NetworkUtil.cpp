/*
 * Reads the host's IPv4 addresses, masks, gateways and DNS servers from the platform network
 * source, and an adapter's connection name from the registry. The three adapter lists share
 * collect, which flattens each adapter's records into one vector in adapter order. Because of that
 * shared walk, the address list and the mask list line up index by index. DNS servers come from
 * their own call, and the connection name is read by opening the adapter's Connection key
 * directly.
 */
#include "Y4Foundation/Y4NetworkUtil.h"

#include <string>

#include "platform/base/WinError.h"
#include "platform/net/NetworkSource.h"
#include "platform/win/Registry.h"

namespace Zorv {

namespace {

// The IP helper's buffer of 6400 bytes holds ten adapter records; more do not fit and the call fails.
constexpr size_t kMaxAdapters = 10;

enum class Field { address, mask, gateway };

bool collect(std::vector<Y4String>& out, Field field) {
    out.clear();
    std::vector<vantu::net::Adapter> adapters;
    // More than kMaxAdapters adapters fails the whole call, and out stays empty from the clear
    // above.
    if (!vantu::net::networkSource().adapters(adapters) || adapters.size() > kMaxAdapters) return false;
    for (const auto& adapter : adapters) {
        if (field == Field::gateway) {
            for (const auto& g : adapter.gateways) out.emplace_back(g);
        } else {
            // Address and mask come from the same record, so getIpAddresses()[i] and
            // getSubnetMasks()[i] belong to the same address.
            for (const auto& a : adapter.addresses) out.emplace_back(field == Field::address ? a.address : a.mask);
        }
    }
    // Adapters that exist but report no entries of the wanted kind also give false.
    return !out.empty();
}

}  // namespace

bool getIpAddresses(std::vector<Y4String>& addresses) { return collect(addresses, Field::address); }

bool getSubnetMasks(std::vector<Y4String>& masks) { return collect(masks, Field::mask); }

bool getGateways(std::vector<Y4String>& gateways) { return collect(gateways, Field::gateway); }

bool getDnsServers(std::list<Y4String>& servers) {
    servers.clear();
    std::vector<std::string> list;
    if (!vantu::net::networkSource().dnsServers(list)) return false;
    // The network-parameters record always carries a first entry, empty when no server is configured.
    if (list.empty()) list.emplace_back();
    for (const auto& s : list) servers.emplace_back(s);
    return true;
}

bool getConnectionName(Y4String& name, const Y4String& adapterName) {
    std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";
    key += adapterName.c_str();
    key += u"\\Connection";
    HKEY handle = nullptr;
    // With no Connection key for the adapter, the function returns false before name is touched.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    if (RegQueryValueExW(handle, u"Name", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        // size is in bytes, so size/2 units plus one spare keep room for a terminator even when
        // the stored value lacks one; for example, 10 bytes give 6 units.
        std::u16string value(size / 2 + 1, u'\0');
        DWORD read = size;
        if (RegQueryValueExW(handle, u"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()), &read) ==
            ERROR_SUCCESS) {
            // Cut to the units actually read, then at the first NUL, so the stored terminator
            // never reaches name.
            value.resize(read / 2);
            value.resize(value.find(u'\0') == std::u16string::npos ? value.size() : value.find(u'\0'));
            name = Y4String(value.c_str());
            name.trimRight();
        }
    }
    RegCloseKey(handle);
    // Returns true once the key opened, even when Name is missing or unreadable and name is left
    // unchanged.
    return true;
}

}  // namespace Zorv
