/*
 * Checks the network-information parsing: default gateways taken from route-table text, IPv4
 * nameservers from resolver text, a Linux source built on unreadable files, and the scoped
 * replacement of the process-wide source.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/net/NetworkSource.h"

namespace vantu::net {
namespace {

TEST(NetworkSourceTest, DefaultGatewaysComeFromDefaultRoutesOnly) {
    const std::string route =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "wlan0\t00000000\t0101000A\t0001\t0\t0\t600\t00000000\t0\t0\t0\n"  // no gateway flag
        "eth1\t00000000\t FE01A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"
        "garbage line\n";
    auto gateways = parseDefaultGateways(route);
    ASSERT_EQ(gateways.size(), 2u);
    EXPECT_EQ(gateways[0], (std::pair<std::string, std::string>{"eth0", "192.168.2.1"}));
    EXPECT_EQ(gateways[1], (std::pair<std::string, std::string>{"eth1", "192.168.1.254"}));
}

TEST(NetworkSourceTest, NameserversKeepIpv4InOrder) {
    const std::string resolv =
        "# generated\n"
        "search example.org\n"
        "nameserver 10.0.0.53\n"
        "nameserver fe80::1\n"
        "  nameserver   8.8.8.8  # second\n"
        "nameserver not-an-address\n";
    // Only the IPv4 lines survive, in file order; leading blanks and a trailing comment are
    // tolerated.
    EXPECT_EQ(parseNameservers(resolv), (std::vector<std::string>{"10.0.0.53", "8.8.8.8"}));
    EXPECT_TRUE(parseNameservers("").empty());
}

TEST(NetworkSourceTest, LinuxSourceLeavesLoopbackOutAndFillsEmptyLists) {
    // Both files are missing, yet adapters still come from the machine, each with its gateway list
    // filled with 0.0.0.0.
    LinuxNetworkSource source("/nonexistent/route", "/nonexistent/resolv.conf");
    std::vector<Adapter> adapters;
    ASSERT_TRUE(source.adapters(adapters));
    for (const auto& a : adapters) {
        EXPECT_NE(a.name, "lo");
        ASSERT_FALSE(a.addresses.empty());
        EXPECT_NE(a.addresses[0].address.rfind("127.", 0), 0u);
        EXPECT_EQ(a.gateways, std::vector<std::string>{"0.0.0.0"});  // no route table readable
    }
    // Seeded with a stale entry to show that dnsServers replaces the list rather than appending to
    // it.
    std::vector<std::string> dns{"stale"};
    EXPECT_TRUE(source.dnsServers(dns));
    EXPECT_TRUE(dns.empty());
}

TEST(NetworkSourceTest, ScopedOverrideIsRestored) {
    NetworkSource* machine = &networkSource();
    FakeNetworkSource fake;
    {
        ScopedNetworkSource scope(fake);
        EXPECT_EQ(&networkSource(), &fake);
    }
    EXPECT_EQ(&networkSource(), machine);
}

}  // namespace
}  // namespace vantu::net
