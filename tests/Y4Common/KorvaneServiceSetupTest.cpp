/*
 * Tests for KorvaneServiceSetup covering four areas: how the constructor's type picks a product
 * record and category list, how setNetworkDefaults turns host adapters and per-adapter values into
 * LAN interfaces and port defaults, how adapter name-server values are parsed, and how OEM codes
 * and time-zone keys drive defaults. The fixture routes network queries to fake_ for each test. A
 * case only changes fake_'s fields before building a setup. Name-server and connection-name values
 * are stored per adapter before the loop, so every case sees the same host values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Y4Common/KorvaneServiceSetup.h"
#include "Y4Common/Y4ProductInfo_oKAL_Service.h"
#include "oKALService/ProductIdentity.h"
#include "tests/Y4Common/DefaultTrees.h"
#include "tests/Y4Common/HostDefaults.h"
#include "tests/Y4Common/SetupTestUtil.h"
#include "tests/support/TestHost.h"

using namespace Zorv;
using namespace vantu::test;
using vantu::net::Adapter;

namespace {

// One interface as "dhcp address/mask gateway [dns,...] noDns name".
std::string describe(const NetworkConfig::Lan::NetworkInterface& n) {
    // Server texts are joined with commas and no leading separator, so an empty list prints as
    // "[]".
    std::string dns;
    for (const auto& s : n.item7) dns += (dns.empty() ? "" : ",") + s.toUtf8();
    // item1 prints as a number and item9 as the word noDns or dns, which is why the expected
    // strings begin with 0 or 1.
    return std::to_string(n.item1) + " " + n.item2.toUtf8() + "/" + n.item4.toUtf8() + " " + n.item3.toUtf8() + " [" +
           dns + "] " + (n.item9 ? "noDns" : "dns") + " " + n.item10.toUtf8();
}

// One line per interface, in the setup's order, so a test compares order as well as content.
std::vector<std::string> describe(const KorvaneServiceSetup& setup) {
    std::vector<std::string> lines;
    for (const auto& n : setup.network.lan.interfaces) lines.push_back(describe(n));
    return lines;
}

class KorvaneServiceSetupTest : public HostTest {
protected:
    // scope_ takes fake_ by reference, and this is sound only because fake_ is declared first and
    // so is built before scope_ and destroyed after it.
    KorvaneServiceSetupTest() : scope_(fake_) {}
    vantu::net::FakeNetworkSource fake_;
    vantu::net::ScopedNetworkSource scope_;
};

}  // namespace

// Type 5 maps to the same model as type 1. Every record's model list starts with 30000, followed
// by the type's own model.
TEST_F(KorvaneServiceSetupTest, TypeChoosesRecordAndTheListHoldsSystemAndNetwork) {
    struct Case {
        int32_t type;
        uint32_t model;
    };
    for (const Case c : {Case{1, 30011}, Case{2, 30012}, Case{11, 30001}, Case{5, 30011}}) {
        SCOPED_TRACE(c.type);
        KorvaneServiceSetup setup(c.type);
        ASSERT_NE(setup.productInfo, nullptr);
        EXPECT_EQ(setup.productInfo->models, (std::vector<uint32_t>{30000, c.model}));
        EXPECT_EQ(setup.type, c.type);
        EXPECT_FALSE(setup.extraSetup.item1);
        ASSERT_EQ(setup.category.categories.size(), 2u);
        std::vector<int> ids;
        for (const auto& entry : setup.category.categories) {
            ids.push_back(entry.id);
            for (const auto& sub : entry.subKinds) ids.push_back(sub->id);
        }
        // The ids are flattened depth first, each entry's id followed by its sub-kinds' ids, so
        // the two entries' order and their sub-kind order are both checked.
        EXPECT_EQ(ids, (std::vector<int>{3, 1, 2, 5, 1, 2, 4, 13, 16, 14}));
    }
}

TEST_F(KorvaneServiceSetupTest, InterfacesFromTheHostsAdapters) {
    struct Case {
        const char* what;
        std::vector<Adapter> adapters;
        std::vector<std::string> expected;
    };
    // The adapter's final flag becomes item1. With that flag set, an unset gateway is replaced by
    // the adapter's own address. An adapter with an empty address gets a filler interface named by
    // its position. A second address on one adapter adds an interface that reuses that adapter's
    // first gateway and servers, and the next adapter still gets its own values. With no adapters
    // there is one default interface with no servers and no name.
    const Case cases[] = {
        {"one adapter with gateway, servers and connection name",
         {{"eth0", {{"10.0.0.5", "255.0.0.0"}}, {"10.0.0.1"}, false}},
         {"0 10.0.0.5/255.0.0.0 10.0.0.1 [10.0.0.2,10.0.0.3] dns Local Area Connection"}},
        {"no gateway: the address itself",
         {{"eth0", {{"10.0.0.5", "255.0.0.0"}}, {"0.0.0.0"}, true}},
         {"1 10.0.0.5/255.0.0.0 10.0.0.5 [10.0.0.2,10.0.0.3] dns Local Area Connection"}},
        {"second adapter's address empty",
         {{"eth0", {{"10.0.0.5", "255.0.0.0"}}, {"10.0.0.1"}, false}, {"eth9", {{"", ""}}, {""}, false}},
         {"0 10.0.0.5/255.0.0.0 10.0.0.1 [10.0.0.2,10.0.0.3] dns Local Area Connection",
          "0 192.168.1.130/255.255.255.0 192.168.1.1 [] noDns interface2"}},
        {"two addresses on one adapter do not shift the next adapter's settings",
         {{"eth0", {{"10.0.0.5", "255.0.0.0"}, {"10.0.0.6", "255.255.0.0"}}, {"10.0.0.1", "10.0.0.254"}, false},
          {"eth1", {{"172.16.0.2", "255.255.0.0"}}, {"172.16.0.1"}, true}},
         {"0 10.0.0.5/255.0.0.0 10.0.0.1 [10.0.0.2,10.0.0.3] dns Local Area Connection",
          "0 10.0.0.6/255.255.0.0 10.0.0.1 [10.0.0.2,10.0.0.3] dns Local Area Connection",
          "1 172.16.0.2/255.255.0.0 172.16.0.1 [172.16.0.9] dns interface3"}},
        {"no adapters", {}, {"0 192.168.1.129/255.255.255.0 192.168.1.1 [] dns "}},
    };
    setNameServer(u"eth0", u"10.0.0.2,10.0.0.3");
    setConnectionName(u"eth0", u"Local Area Connection");
    // The trailing blank is stripped, as the fourth case's bracketed list shows.
    setNameServer(u"eth1", u"172.16.0.9 ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_.adapterList = c.adapters;
        KorvaneServiceSetup setup(1);
        setup.setNetworkDefaults();
        EXPECT_EQ(describe(setup), c.expected);
    }

    // The fallback interface's server list holds one empty text.
    fake_.adaptersOk = false;
    KorvaneServiceSetup setup(1);
    setup.setNetworkDefaults();
    ASSERT_EQ(setup.network.lan.interfaces.size(), 1u);
    EXPECT_EQ(setup.network.lan.interfaces[0].item7, std::vector<Y4String>{Y4String()});
    EXPECT_EQ(setup.network.lan.interfaces[0].item10, u"");
}

// Covers a present value, padded parts, a key without the value, an empty value, a value too short
// for a terminator, an unterminated value and a missing key. Only the empty value and the missing
// key return false.
TEST_F(KorvaneServiceSetupTest, NameServerValues) {
    struct Case {
        const char* what;
        std::u16string adapter;
        bool result;
        const char16_t *first, *second;
    };
    setNameServer(u"a", u"10.0.0.2,10.0.0.3,10.0.0.4");
    // Leading empty parts are skipped and trailing blanks and tabs are trimmed, so one server
    // remains and the second output is empty.
    setNameServer(u"b", u",,10.0.0.2  \t");
    setMachineDword(adapterKey(u"c"), u"Other", 1);  // key without the value
    setMachineBytes(adapterKey(u"d"), u"NameServer", "", 0);
    setMachineBytes(adapterKey(u"e"), u"NameServer", "1", 1);           // shorter than a terminator
    // Eight UTF-16 units take exactly 16 bytes, leaving no room for a terminator, yet the whole
    // address is still read.
    setMachineBytes(adapterKey(u"f"), u"NameServer", u"10.0.0.7", 16);  // no terminator
    const Case cases[] = {
        {"three servers", u"a", true, u"10.0.0.2", u"10.0.0.3"},
        {"empty parts and trailing blanks", u"b", true, u"10.0.0.2", u""},
        {"no value", u"c", true, u"", u""},
        {"empty value", u"d", false, u"", u""},
        {"one byte", u"e", true, u"", u""},
        {"unterminated", u"f", true, u"10.0.0.7", u""},
        {"no key", u"g", false, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both outputs start as stale text so each case proves they are overwritten, even on the
        // false paths.
        Y4String first(u"stale"), second(u"stale");
        EXPECT_EQ(KorvaneServiceSetup::readAdapterDnsServers(Y4String(c.adapter), first, second), c.result);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

// The port map is empty until setNetworkDefaults runs. After it, key 7 holds 11000 for type 11 and
// 11001 otherwise, and that value is repeated in the second port and the master-slave port.
TEST_F(KorvaneServiceSetupTest, PortsAndServiceSettingsByType) {
    for (int32_t type : {1, 2, 11}) {
        SCOPED_TRACE(type);
        KorvaneServiceSetup setup(type);
        EXPECT_EQ(setup.servicePort(), 0);  // no port map yet
        setup.setNetworkDefaults();
        const int32_t port = type == 11 ? 11000 : 11001;
        EXPECT_EQ(setup.network.lan.ports,
                  (std::map<int32_t, int32_t>{{7, port}, {8, 11002}, {9, 11004}, {10, 11003}}));
        EXPECT_EQ(setup.servicePort(), port);
        EXPECT_EQ(setup.secondPort(), port);
        EXPECT_FALSE(setup.secondFlag());
        EXPECT_EQ(setup.network.masterSlave.item3, port);
        EXPECT_TRUE(setup.network.masterSlave.item1);
        EXPECT_EQ(setup.network.masterSlave.item2, u"127.0.0.1");
        EXPECT_EQ(setup.network.masterSlave.item5, u"pirse.example.net");
        EXPECT_EQ(setup.network.masterSlave.item6, 10088);
        EXPECT_EQ(setup.network.pirse.item3, 10088u);
        EXPECT_EQ(setup.network.pirse.item5, u"pirse.example.net");
        ASSERT_EQ(setup.network.upgradeServer.hosts.size(), 1u);
        EXPECT_EQ(setup.network.upgradeServer.hosts[0].item2, 10011u);
        EXPECT_EQ(setup.network.mail.item4, 25u);
        // servicePort reads key 7 of the map on each call, so editing the map changes its result
        // at once.
        setup.network.lan.ports[7] = 12000;
        EXPECT_EQ(setup.servicePort(), 12000);
        // The address is a pointer into the first interface, not a copy.
        EXPECT_EQ(setup.serviceAddress(), &setup.network.lan.interfaces[0].item12);
    }

    // Without setNetworkDefaults there are no interfaces, yet serviceAddress still returns a
    // non-null pointer to empty text.
    KorvaneServiceSetup empty(1);
    ASSERT_NE(empty.serviceAddress(), nullptr);
    EXPECT_EQ(*empty.serviceAddress(), u"");
}

// Codes 0 and the unlisted 1007 fall back to the default host. Codes 2 and 37 share a host, codes
// 4 and 11 get no host, and only 25 and 34 change the port from 10088.
TEST(KorvaneServiceSetupPirseTest, ServerByOemCode) {
    struct Case {
        int32_t oem;
        const char16_t* host;
        uint32_t port;
    };
    const Case cases[] = {
        {0, u"pirse.example.net", 10088},
        {2, u"pirse-2.example.net", 10088},
        {37, u"pirse-2.example.net", 10088},
        {4, u"", 10088},
        {11, u"", 10088},
        {22, u"pirse-22.example.net", 10088},
        {25, u"pirse-25.example.net", 17005},
        {32, u"pirse-32.example.net", 10088},
        {34, u"pirse-34.example.net", 9002},
        {36, u"pirse-36.example.net", 10088},
        {41, u"pirse-41.example.net", 10088},
        {1007, u"pirse.example.net", 10088},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oem);
        const auto server = KorvaneServiceSetup::defaultPirseServer(c.oem);
        EXPECT_EQ(server.host, c.host);
        EXPECT_EQ(server.port, c.port);
    }
}

TEST_F(KorvaneServiceSetupTest, SystemDefaultsNameAndZone) {
    ScopedProductIdentity identity(0, 7);
    KorvaneServiceSetup setup(1);

    // No zone keys at all: London without daylight saving.
    setup.setSystemDefaults();
    EXPECT_EQ(setup.system.general.name, u"oBRI");
    EXPECT_TRUE(setup.system.general.timeZone == Y4TimeZone(u"Europe/London", false));

    // The zone keys now match a Berlin-based zone with daylight saving.
    selectWestEurope();
    setup.setSystemDefaults();
    EXPECT_TRUE(setup.system.general.timeZone == Y4TimeZone(u"Europe/Berlin", true));

    // The strict match fails on the daylight name; the looser one still finds the zone, with daylight saving off.
    selectWestEurope(u"Customised Daylight Time");
    // Setting DynamicDaylightTimeDisabled to 1 turns daylight saving off in the host's zone keys.
    setMachineDword(u"SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation", u"DynamicDaylightTimeDisabled", 1);
    // The host-level lookup falls back to London here, which shows the setup does not simply copy
    // it.
    EXPECT_TRUE(Y4TimeZone::localTimeZone() == Y4TimeZone(u"Europe/London", false));
    setup.setSystemDefaults();
    EXPECT_TRUE(setup.system.general.timeZone == Y4TimeZone(u"Europe/Berlin", false));
    // The Berlin zone is still found, but with daylight saving marked as not used.
    EXPECT_EQ(setup.system.general.timeZone.daylightMode(), Y4TimeZone::kDaylightNotUsed);
}
