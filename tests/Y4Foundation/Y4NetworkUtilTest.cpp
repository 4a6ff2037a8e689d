/*
 * Tests the adapter and DNS queries against a fake network source installed for each test, and the
 * connection-name lookup against the host's registry. Each query replaces the caller's list and
 * fills it in adapter order. On failure a query returns false and leaves the list empty. The
 * fake's fields are changed between calls, so each query reads the source at the moment it is
 * called.
 */
#include <gtest/gtest.h>

#include <string>

#include "Y4Foundation/Y4NetworkUtil.h"
#include "platform/net/NetworkSource.h"
#include "platform/win/Registry.h"
#include "tests/support/TestHost.h"

namespace Zorv {
namespace {

std::vector<std::u16string> texts(const std::vector<Y4String>& list) {
    std::vector<std::u16string> out;
    for (const auto& s : list) out.push_back(s.str());
    return out;
}

class Y4NetworkUtilTest : public testing::Test {
protected:
    // fake_ is declared before scope_, so it already exists when scope_ installs it. The first
    // adapter has two addresses and the second has one.
    Y4NetworkUtilTest() : scope_(fake_) {
        fake_.adapterList = {
            {"eth0", {{"192.168.1.10", "255.255.255.0"}, {"10.0.0.5", "255.0.0.0"}}, {"192.168.1.1"}},
            {"eth1", {{"0.0.0.0", "0.0.0.0"}}, {"0.0.0.0"}},
        };
    }
    vantu::net::FakeNetworkSource fake_;
    vantu::net::ScopedNetworkSource scope_;
};

TEST_F(Y4NetworkUtilTest, AddressesMasksAndGatewaysInAdapterOrder) {
    std::vector<Y4String> list{Y4String(u"stale")};
    ASSERT_TRUE(getIpAddresses(list));
    // Addresses and masks are flattened across adapters, giving 2 + 1 = 3 entries, while gateways
    // give one entry per adapter, 2 in all. The stale entry is gone each time.
    EXPECT_EQ(texts(list), (std::vector<std::u16string>{u"192.168.1.10", u"10.0.0.5", u"0.0.0.0"}));
    ASSERT_TRUE(getSubnetMasks(list));
    EXPECT_EQ(texts(list), (std::vector<std::u16string>{u"255.255.255.0", u"255.0.0.0", u"0.0.0.0"}));
    ASSERT_TRUE(getGateways(list));
    EXPECT_EQ(texts(list), (std::vector<std::u16string>{u"192.168.1.1", u"0.0.0.0"}));
}

TEST_F(Y4NetworkUtilTest, FailureOrNoAdapterGivesFalseAndAnEmptyList) {
    std::vector<Y4String> list{Y4String(u"stale")};
    fake_.adapterList.clear();
    // Having no adapters counts as a failure, not as success with an empty list.
    EXPECT_FALSE(getIpAddresses(list));
    EXPECT_TRUE(list.empty());
    fake_.adaptersOk = false;
    list.emplace_back(u"stale");
    EXPECT_FALSE(getGateways(list));
    EXPECT_TRUE(list.empty());
}

TEST_F(Y4NetworkUtilTest, MoreAdaptersThanTheBufferHoldsFail) {
    // Eleven adapters do not fit and the query fails; ten adapters succeed.
    fake_.adapterList.assign(11, vantu::net::Adapter{"eth", {{"10.0.0.1", "255.0.0.0"}}, {"0.0.0.0"}});
    std::vector<Y4String> list;
    EXPECT_FALSE(getIpAddresses(list));
    fake_.adapterList.resize(10);
    EXPECT_TRUE(getIpAddresses(list));
    EXPECT_EQ(list.size(), 10u);
}

TEST_F(Y4NetworkUtilTest, DnsServers) {
    std::list<Y4String> servers{Y4String(u"stale")};
    fake_.dnsList = {"10.0.0.53", "8.8.8.8"};
    ASSERT_TRUE(getDnsServers(servers));
    EXPECT_EQ(servers, (std::list<Y4String>{Y4String(u"10.0.0.53"), Y4String(u"8.8.8.8")}));

    fake_.dnsList.clear();  // none configured: one empty entry
    ASSERT_TRUE(getDnsServers(servers));
    EXPECT_EQ(servers, std::list<Y4String>{Y4String()});

    // A failed DNS query also clears the list.
    fake_.dnsOk = false;
    EXPECT_FALSE(getDnsServers(servers));
    EXPECT_TRUE(servers.empty());
}

class ConnectionNameTest : public vantu::test::HostTest {};

TEST_F(ConnectionNameTest, ReadsTheDisplayNameAndTrimsIt) {
    const char16_t* key =
        u"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\eth0\\Connection";
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    // getConnectionName must trim the two trailing spaces. sizeof includes the terminating null,
    // so the stored value is terminated.
    const char16_t name[] = u"Local Area Connection  ";
    ASSERT_EQ(RegSetValueExW(handle, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name),
              ERROR_SUCCESS);
    RegCloseKey(handle);

    Y4String result(u"unchanged");
    EXPECT_TRUE(getConnectionName(result, Y4String(u"eth0")));
    EXPECT_EQ(result, u"Local Area Connection");

    result = Y4String(u"unchanged");
    // An adapter with no registry key gives false and leaves result untouched.
    EXPECT_FALSE(getConnectionName(result, Y4String(u"eth9")));
    EXPECT_EQ(result, u"unchanged");
}

}  // namespace
}  // namespace Zorv
