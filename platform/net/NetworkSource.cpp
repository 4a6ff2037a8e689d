/*
 * Supplies the host's IPv4 network configuration. The Linux source lists the adapters with
 * getifaddrs, attaches the default-route gateways parsed from the kernel's route table text, and
 * reads the nameservers from the resolver file. The fake returns fixed lists. networkSource()
 * gives the source a ScopedNetworkSource installed through one process-wide atomic pointer, else a
 * single static Linux source.
 */
#include "platform/net/NetworkSource.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vantu::net {

namespace {

// Placeholder for a missing address, mask or gateway, which Windows reports the same way.
constexpr const char* kNone = "0.0.0.0";

std::string dotted(in_addr_t networkOrder) {
    in_addr a{};
    a.s_addr = networkOrder;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// Reads the whole file; false only when it cannot be opened.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Null means no override is installed.
std::atomic<NetworkSource*> overrideSource{nullptr};

}  // namespace

std::vector<std::pair<std::string, std::string>> parseDefaultGateways(const std::string& routeText) {
    std::vector<std::pair<std::string, std::string>> result;
    std::istringstream lines(routeText);
    std::string line;
    std::getline(lines, line);  // column headings
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        // Lines with fewer than four fields are skipped.
        if (!(fields >> iface >> destination >> gateway >> flags)) continue;
        char* end = nullptr;
        unsigned long dest = std::strtoul(destination.c_str(), &end, 16);
        // The check on end rejects the line when a field holds anything but hex digits.
        if (*end != '\0') continue;
        unsigned long gw = std::strtoul(gateway.c_str(), &end, 16);
        if (*end != '\0') continue;
        unsigned long fl = std::strtoul(flags.c_str(), &end, 16);
        if (*end != '\0') continue;
        const unsigned long kUp = 0x1, kGateway = 0x2;
        // Keeps only the default route (destination 0) with both the up and gateway flags. For
        // example, flags "0003" pass, while "0001" (no gateway) is dropped. On a little-endian
        // machine, the gateway "0101A8C0" becomes 192.168.1.1.
        if (dest != 0 || (fl & (kUp | kGateway)) != (kUp | kGateway)) continue;
        // The kernel prints the address word as a native integer, so it goes back into s_addr unchanged.
        result.emplace_back(iface, dotted(static_cast<in_addr_t>(gw)));
    }
    return result;
}

std::vector<std::string> parseNameservers(const std::string& resolvText) {
    std::vector<std::string> result;
    std::istringstream lines(resolvText);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string keyword, address;
        // Comment lines and other keywords are skipped, since their first word is not
        // "nameserver".
        if (!(fields >> keyword >> address) || keyword != "nameserver") continue;
        in_addr a{};
        // IPv6 and malformed addresses fail inet_pton and are dropped; kept ones are re-printed
        // through dotted.
        if (inet_pton(AF_INET, address.c_str(), &a) == 1) result.push_back(dotted(a.s_addr));
    }
    return result;
}

LinuxNetworkSource::LinuxNetworkSource(std::string routeFile, std::string resolvFile)
    : routeFile_(std::move(routeFile)), resolvFile_(std::move(resolvFile)) {}

// Builds one Adapter per interface name, in order of its first IPv4 entry, so an interface with no
// IPv4 address is not listed at all. Returns false only when getifaddrs fails.
bool LinuxNetworkSource::adapters(std::vector<Adapter>& out) {
    out.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_name || (i->ifa_flags & IFF_LOOPBACK)) continue;
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        // Several addresses of one interface merge into one Adapter.
        auto it = std::find_if(out.begin(), out.end(), [&](const Adapter& a) { return a.name == i->ifa_name; });
        if (it == out.end()) {
            out.push_back(Adapter{i->ifa_name, {}, {}, false});
            it = out.end() - 1;
        }
        auto* addr = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        auto* mask = reinterpret_cast<const sockaddr_in*>(i->ifa_netmask);
        it->addresses.push_back({dotted(addr->sin_addr.s_addr), mask ? dotted(mask->sin_addr.s_addr) : kNone});
    }
    // The names and addresses were already copied into strings, so the list can be freed here.
    freeifaddrs(list);

    std::string routes;
    // An unreadable route file leaves the adapters without gateways, but the call still succeeds.
    if (readFile(routeFile_, routes)) {
        for (auto& [iface, gateway] : parseDefaultGateways(routes)) {
            for (auto& a : out) {
                // A gateway of an interface that is not listed is dropped.
                if (a.name == iface) a.gateways.push_back(gateway);
            }
        }
    }
    for (auto& a : out) {
        if (a.addresses.empty()) a.addresses.push_back({kNone, kNone});
        if (a.gateways.empty()) a.gateways.push_back(kNone);
    }
    return true;
}

bool LinuxNetworkSource::dnsServers(std::vector<std::string>& out) {
    out.clear();
    std::string text;
    // A machine without a resolver configuration has no DNS servers; that is not a failure.
    if (readFile(resolvFile_, text)) out = parseNameservers(text);
    return true;
}

// Tests clear adaptersOk or dnsOk to simulate an unreadable configuration; out is emptied either
// way.
bool FakeNetworkSource::adapters(std::vector<Adapter>& out) {
    out.clear();
    if (!adaptersOk) return false;
    out = adapterList;
    return true;
}

bool FakeNetworkSource::dnsServers(std::vector<std::string>& out) {
    out.clear();
    if (!dnsOk) return false;
    out = dnsList;
    return true;
}

// The static source is built once, on first use without an override.
NetworkSource& networkSource() {
    if (NetworkSource* s = overrideSource.load()) return *s;
    static LinuxNetworkSource machine;
    return machine;
}

// exchange returns the source being replaced, which the destructor puts back; scopes must end in
// reverse order of creation.
ScopedNetworkSource::ScopedNetworkSource(NetworkSource& source) : previous_(overrideSource.exchange(&source)) {}

ScopedNetworkSource::~ScopedNetworkSource() { overrideSource.store(previous_); }

}  // namespace vantu::net
