#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vantu::net {

// One IPv4 address of an adapter with its subnet mask, both in dotted-decimal text.
struct AdapterAddress {
    std::string address;
    std::string mask;
};

// One network adapter as the IP helper reports it: never empty lists; an adapter without an address or gateway
// carries one "0.0.0.0" entry, as Windows does.
struct Adapter {
    std::string name;
    std::vector<AdapterAddress> addresses;
    std::vector<std::string> gateways;
    // Whether the address comes from DHCP. The Linux source cannot tell and reports false.
    bool dhcp = false;
};

// Where the host's network configuration comes from. The Linux source reads the machine; tests install a fake.
class NetworkSource {
public:
    virtual ~NetworkSource() = default;
    // The adapters in a stable order, loopback left out. False when the configuration cannot be read.
    virtual bool adapters(std::vector<Adapter>& out) = 0;
    // The configured IPv4 DNS servers in order (possibly none). False when the configuration cannot be read.
    virtual bool dnsServers(std::vector<std::string>& out) = 0;
};

// Reads getifaddrs, the kernel's IPv4 routing table and the resolver configuration.
class LinuxNetworkSource : public NetworkSource {
public:
    LinuxNetworkSource(std::string routeFile = "/proc/net/route", std::string resolvFile = "/etc/resolv.conf");
    bool adapters(std::vector<Adapter>& out) override;
    bool dnsServers(std::vector<std::string>& out) override;

private:
    std::string routeFile_;
    std::string resolvFile_;
};

// A fixed configuration for tests.
class FakeNetworkSource : public NetworkSource {
public:
    bool adaptersOk = true;
    bool dnsOk = true;
    std::vector<Adapter> adapterList;
    std::vector<std::string> dnsList;

    bool adapters(std::vector<Adapter>& out) override;
    bool dnsServers(std::vector<std::string>& out) override;
};

// The source in use: the installed override, else the Linux one.
NetworkSource& networkSource();

// Installs a source for the lifetime of this object; the previous one is back afterwards.
class ScopedNetworkSource {
public:
    explicit ScopedNetworkSource(NetworkSource& source);
    ~ScopedNetworkSource();
    ScopedNetworkSource(const ScopedNetworkSource&) = delete;
    ScopedNetworkSource& operator=(const ScopedNetworkSource&) = delete;

private:
    NetworkSource* previous_;
};

// Parsers of the two text files, exposed for tests.
// Default-route gateways per interface from /proc/net/route text: (interface, dotted gateway) in file order.
std::vector<std::pair<std::string, std::string>> parseDefaultGateways(const std::string& routeText);
// "nameserver" entries of resolv.conf text that are IPv4 addresses, in order.
std::vector<std::string> parseNameservers(const std::string& resolvText);

}  // namespace vantu::net
