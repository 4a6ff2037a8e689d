/*
 * Tests the worker's component name tables and how version values in the registry become install
 * states. PackageInstaller parses texts of the form code_major.minor.patch(build) and compares
 * them with the ProductVersion of the current product identity. ComponentStates rolls the
 * per-package results into overallState, installed and lowestState. The tests call
 * fillRequiredComponents, then queryPackageStates, then evaluate. Each loop case builds its own
 * TestHost before writing registry values.
 */
#include <gtest/gtest.h>

#include "installer/shared/PackageUtil.h"
#include "installer/worker/ComponentStates.h"
#include "platform/host/Utf.h"
#include "platform/win/Registry.h"
#include "tests/support/TestHost.h"

using namespace Zorv;

namespace {

// Each package's version is stored under this HKEY_LOCAL_MACHINE key as a value named
// "<package>Version".
constexpr const char16_t* kVantuKey = u"SOFTWARE\\VANTU";

// ASSERT_EQ in a void helper ends only this helper on failure, not the calling test. The write
// must return 0 for the case to see the registry state it expects.
void setVersion(const std::u16string& package, const std::u16string& value) {
    ASSERT_EQ(writeRegistryString(HKEY_LOCAL_MACHINE, kVantuKey, (package + u"Version").c_str(), value.c_str()), 0u);
}

TEST(ComponentNamesTest, RowsOfBothCopies) {
    EXPECT_EQ(std::u16string(componentNames[0]), u"Tiwane");
    EXPECT_EQ(std::u16string(componentNames[24]), u"Hobrell.exe");
    EXPECT_EQ(std::u16string(componentNames[35]), u"KorvaneService");
    EXPECT_EQ(std::u16string(componentNames[43]), u"TessikRedundantService");
    EXPECT_EQ(std::u16string(componentNames[59]), u"Y4ProblemReporter");
    EXPECT_EQ(std::u16string(componentNames[62]), u"aZMR2UClientChecker");
    // The installer and uninstaller copies must agree on every row below kComponentNameCount. Rows
    // 63 and 66 are then read from the uninstaller copy on their own.
    for (int i = 0; i < kComponentNameCount; ++i)
        EXPECT_EQ(std::u16string(componentNames[i]), std::u16string(uninstallerComponentNames[i]));
    EXPECT_EQ(std::u16string(uninstallerComponentNames[63]), u"~!@#$%^&*()_+VANTUROOT");
    EXPECT_EQ(std::u16string(uninstallerComponentNames[66]), u"Install");
    EXPECT_EQ(componentRowOfBit(kOBRI), 2);
    EXPECT_EQ(componentRowOfBit(kDurnelService), 9);
    // 0x3 is a mask with two bits set, and componentRowOfBit gives -1 for it instead of a row.
    EXPECT_EQ(componentRowOfBit(0x3), -1);
}

TEST(ProductVersionTest, ByIdentity) {
    struct Case {
        int32_t oem, edition;
        const char16_t *version, *code, *build;
    } cases[] = {
        {11, 0, u"2.0.0", u"OKB", u"2101BETA"}, {11, 7, u"5.0.0", u"OBR", u"3363"},
        {11, 3, u"2.1.0", u"OKS", u"2004BETA"}, {0, 0, u"2.1.0", u"OKB", u"2101BETA"},
        {0, 7, u"3.3.6", u"OBR", u"3363"},      {5, 1, u"2.0.0", u"OKS", u"2004BETA"},
    };
    for (const auto& c : cases) {
        // The expected values depend on both OEM and edition. OEM 11 and OEM 0 share code OBR and
        // build 3363 for edition 7 but differ in version text (5.0.0 against 3.3.6).
        auto v = ProductVersion::of(ProductIdentity(c.oem, c.edition));
        EXPECT_EQ(v.version, c.version);
        EXPECT_EQ(v.productCode, c.code);
        EXPECT_EQ(v.build, c.build);
    }
}

TEST(PackageInstallerVersionTest, ParsesVersionTexts) {
    struct Numbers {
        std::u16string text;
        bool ok;
        int32_t major, minor, patch;
    } numbers[] = {
        {u"3.3.6", true, 3, 3, 6},
        {u"1.2", false, 1, 2, -1},
        {u"1.2.", false, 1, 2, -1},
        {u"x.4y.7z", true, 0, 4, 7},
        {u"10", false, 10, -1, -1},
        {u"1.2.3.4", true, 1, 2, 3},
        {u"1.2.1234567890123456", false, 1, 2, -1},  // a part longer than 15 characters
    };
    // The parts are filled one at a time, so an unfinished text keeps the parts it reached and
    // leaves the rest at -1. For example, "1.2." sets 1 and 2 and fails with patch -1. "x.4y.7z"
    // shows that non-digits are skipped and a part with no digits becomes 0. Parts after the third
    // are ignored.
    for (const auto& n : numbers) {
        int32_t major = -1, minor = -1, patch = -1;
        EXPECT_EQ(PackageInstaller::parseVersionNumbers(n.text, major, minor, patch), n.ok)
            << vantu::host::toUtf8(n.text);
        EXPECT_EQ(major, n.major);
        EXPECT_EQ(minor, n.minor);
        EXPECT_EQ(patch, n.patch);
    }
    struct Installed {
        std::u16string text;
        bool ok;
        std::u16string code;
        int32_t build, rank;
    } installed[] = {
        {u"OBR_3.3.6(3363)", true, u"OBR", 3363, 1},
        {u"OBR_3.3.6(3363a)", true, u"OBR", 3363, 2},
        {u"OKS_2.0.0(2004BETA)", true, u"OKS", 2004, 0},
        {u"OBR_3.3.6(3363A)", true, u"OBR", 3363, -1},
        {u"OBR_3.3.6()", true, u"OBR", 0, 1},
        {u"OBR_3.3.6", false, u"", 0, 0},               // no parentheses
        {u"OBR3.3.6(3363)", false, u"", 0, 0},          // no underscore
        {u"OBR_3.3(3363)", false, u"", 0, 0},           // two numbers only
        {u"OBRXYZ_3.3.6(3363)", false, u"", 0, 0},      // code longer than 5
        {u"OBR_3.3.6(33631234567)", false, u"", 0, 0},  // build text longer than 10
    };
    // The rank follows the text after the build digits. No suffix gives 1, lowercase 'a' gives 2,
    // "BETA" gives 0 and uppercase 'A' gives -1. The build number is the leading digits, and an
    // empty build reads as 0.
    for (const auto& i : installed) {
        std::u16string code;
        int32_t major = 0, minor = 0, patch = 0, build = 0, rank = 0;
        EXPECT_EQ(PackageInstaller::parseInstalledVersion(i.text, code, major, minor, patch, build, rank), i.ok)
            << vantu::host::toUtf8(i.text);
        // Failed texts have only their result compared, so the empty code and zero outputs in
        // those rows carry no meaning.
        if (!i.ok) continue;
        EXPECT_EQ(code, i.code);
        EXPECT_EQ(build, i.build);
        EXPECT_EQ(rank, i.rank);
    }
}

class InstallStateTest : public vantu::test::HostTest {};

TEST_F(InstallStateTest, StatesFromTheRegistry) {
    struct Case {
        int32_t oem, edition;
        const char16_t* value;   // "<package>Version", null: absent
        const char16_t* legacy;  // "VERSION", null: absent
        int32_t state;
    } cases[] = {
        {0, 7, u"OBR_3.3.6(3363)", nullptr, kStateSame},
        {0, 7, u"OBR_3.3.6(3362)", nullptr, kStateOlder},
        {0, 7, u"OBR_3.3.6(3363a)", nullptr, kStateNewer},
        {0, 7, u"OBR_3.3.0(3400BETA)", nullptr, kStateNewer},     // the build number decides
        {0, 7, u"OBR_3.3.6(3363BETA)", nullptr, kStateOlder},     // same build, beta ranks lower
        {0, 7, u"OKS_1.5.0(1000)", nullptr, kStateOtherProduct},  // the code is compared first
        {0, 7, nullptr, u"1.0.0", kStateTooOld},
        {0, 7, nullptr, nullptr, kStateNone},
        {0, 7, u"OBR_3.3.6", nullptr, kStateNone},  // does not parse
        {0, 1, u"OKS_1.5.0(1000)", nullptr, kStateTooOld},
        {0, 1, u"OKS_2.5.0(1000)", nullptr, kStateOlder},
        {0, 0, u"OKB_1.0.0(2101BETA)", nullptr, kStateTooOld},
        {0, 0, u"OKB_2.0.0(2101BETA)", nullptr, kStateSame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vantu::host::toUtf8(c.value ? c.value : c.legacy ? c.legacy : u"none"));
        vantu::test::TestHost host;
        // Every case stores its value under package oBRI. With identity (0, 7) the expected build
        // is 3363, so 3362 gives kStateOlder and 3363a gives kStateNewer.
        if (c.value) setVersion(u"oBRI", c.value);
        if (c.legacy) writeRegistryString(HKEY_LOCAL_MACHINE, kVantuKey, u"VERSION", c.legacy);
        PackageInstaller installer(ProductIdentity(c.oem, c.edition));
        int32_t state = -1;
        // getInstallState returns true even when no value is stored or the value does not parse.
        // Those cases come back as kStateNone.
        EXPECT_TRUE(installer.getInstallState(u"oBRI", state));
        EXPECT_EQ(state, c.state);
    }
}

TEST_F(InstallStateTest, ClientProductIsCompleteWithItsPackage) {
    Zorv::ScopedProductIdentity identity(0, 7);
    // Three runs: an older build, a newer version and build, and nothing installed. The first two
    // both give overall state 2, while nothing installed gives 0.
    for (const char16_t* installed : {u"OBR_3.3.6(3362)", u"OBR_3.4.0(3400)", static_cast<const char16_t*>(nullptr)}) {
        vantu::test::TestHost host;
        if (installed) setVersion(u"oBRI", installed);
        ComponentStates states;
        states.programType = 4096;
        // The required set is filled first, then each package's registry value is read, then
        // evaluate derives overallState, installed and lowestState from both.
        states.fillRequiredComponents();
        states.queryPackageStates();
        states.evaluate();
        EXPECT_EQ(states.overallState, installed ? 2 : 0);
        EXPECT_EQ(states.installed, installed ? static_cast<ComponentMask>(kOBRI) : 0u);
        EXPECT_EQ(states.lowestState, kStateTooOld);  // the client package has no per-component entry
        EXPECT_TRUE(states.componentState.empty());
    }
}

TEST_F(InstallStateTest, RequiredComponentsAndLowestState) {
    struct Case {
        int32_t edition, programType;
        std::vector<std::pair<const char16_t*, const char16_t*>> versions;
        int32_t overall, lowest;
    } cases[] = {
        // Type 2 needs Vantu client and services; edition 4 leaves out the failover of Tessik.
        {4,
         2,
         {{u"KorvaneService", u"OKS_2.0.0(2004BETA)"},
          {u"TessikService", u"OKS_2.0.0(2004BETA)"},
          {u"VantuClient", u"OKS_2.0.0(2003)"},
          {u"DurnelService", u"OKS_2.0.0(2004BETA)"},
          {u"OrvathService", u"OKS_2.0.0(2004BETA)"}},
         2,
         kStateOlder},
        {1,
         2,
         {{u"KorvaneService", u"OKS_2.0.0(2004BETA)"},
          {u"TessikService", u"OKS_2.0.0(2004BETA)"},
          {u"VantuClient", u"OKS_2.0.0(2004BETA)"},
          {u"DurnelService", u"OKS_2.0.0(2004BETA)"},
          {u"OrvathService", u"OKS_2.0.0(2004BETA)"}},
         1,
         kStateNone},
        {1, 1, {{u"Vantu", u"OKS_2.0.0(2005)"}}, 2, kStateNewer},
        {1, 0x80, {}, 0, kStateNone},
        {1, 12345, {}, 2, kStateTooOld},  // unknown type: nothing required
    };
    // With type 2, edition 4 gives overall 2 and kStateOlder because VantuClient is at build 2003.
    // Edition 1 with every listed package at 2004BETA gives overall 1 and kStateNone, so the
    // edition changes what is required. When no component contributes a state, as for type 12345
    // here and type 4096 above, lowestState stays kStateTooOld.
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.programType) + " edition " + std::to_string(c.edition));
        vantu::test::TestHost host;
        Zorv::ScopedProductIdentity identity(0, c.edition);
        for (const auto& [package, value] : c.versions) setVersion(package, value);
        ComponentStates states;
        states.programType = c.programType;
        states.fillRequiredComponents();
        states.queryPackageStates();
        states.evaluate();
        EXPECT_EQ(states.overallState, c.overall);
        EXPECT_EQ(states.lowestState, c.lowest);
    }
}

TEST_F(InstallStateTest, InstalledServicesAreOlderOrSameBuilds) {
    Zorv::ScopedProductIdentity identity(0, 7);
    setVersion(u"KorvaneService", u"OBR_3.3.6(3363)");
    setVersion(u"DurnelService", u"OBR_3.3.6(3300)");
    setVersion(u"TessikService", u"OBR_3.3.6(3400)");
    setVersion(u"DorvikAgent", u"OKS_2.0.0(2004)");
    setVersion(u"oBRI", u"OBR_3.3.6(3363)");
    // Every low bit is set on entry, yet the result holds only two bits, so the mask is replaced
    // rather than added to.
    ComponentMask mask = 0xFFFF;
    EXPECT_TRUE(queryInstalledServices(mask));
    // Only services whose build is the same as or older than 3363 are kept. Korvane at 3363 and
    // Durnel at 3300 stay, while Tessik at 3400 drops out. DorvikAgent and oBRI are not in the
    // result either.
    EXPECT_EQ(mask, static_cast<ComponentMask>(kKorvaneService | kDurnelService));
    std::string trace = host.trace();
    EXPECT_NE(trace.find("[INSTALLED] KorvaneService"), std::string::npos);
    EXPECT_NE(trace.find("[INSTALLED] DurnelService"), std::string::npos);
    EXPECT_EQ(trace.find("[INSTALLED] TessikService"), std::string::npos);
    // componentStates() returns the same object on every call, so its contents are shared by all
    // callers.
    EXPECT_EQ(&componentStates(), &componentStates());
}

}  // namespace
