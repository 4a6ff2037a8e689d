// The remembered language in the host's registry and the initial choice made from it.
#include <gtest/gtest.h>

#include <optional>

#include "installer/shared/Languages.h"
#include "platform/win/Registry.h"
#include "tests/support/TestHost.h"

namespace {

using Zorv::Languages;

// The fixture reads and writes the LANGUAGE value through the registry API directly, so tests can
// set up values Languages would never write, such as a string.
class RememberedLanguageTest : public vantu::test::HostTest {
protected:
    static constexpr const char16_t* kUiKey = u"Software\\VANTU\\VANTU_Launcher\\UI";

    // The key is created if it is missing; a failed ASSERT here returns only from this helper, not
    // from the test that called it.
    void store(DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUiKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"LANGUAGE", 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void storeDword(DWORD value) { store(REG_DWORD, &value, sizeof value); }
    // When the key does not exist there is nothing to delete, so the helper returns quietly.
    void forget() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUiKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
        RegDeleteValueW(key, u"LANGUAGE");
        RegCloseKey(key);
    }

    // Gives nullopt when the key is missing, the read fails, or the value is not a REG_DWORD, so a
    // wrongly typed value counts as not stored.
    std::optional<DWORD> stored() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUiKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
        DWORD type = 0, value = 0, size = sizeof value;
        LONG result = RegQueryValueExW(key, u"LANGUAGE", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
        return value;
    }
};

// The remembered value is used only when the OEM code's group offers it; otherwise the group's
// default applies, e.g. OEM 34 with 15 stored gives 5, while OEM 0 with 15 gives 15.
TEST_F(RememberedLanguageTest, InitialIndexFollowsTheRememberedValueWhenOffered) {
    struct Row {
        int32_t oemCode;
        std::optional<DWORD> remembered;
        int32_t initial;
    };
    const Row rows[] = {
        {0, std::nullopt, 0},  // nothing remembered: group 1's default, English
        {0, 9, 0},             // Danish is not offered in group 1
        {0, 15, 15},           // Russian
        {0, 7, 7},
        {0, 17, 0},
        {0, 0xFFFFFFFF, 0},     // -1 is never offered
        {34, std::nullopt, 5},  // group 5 defaults to Korean
        {34, 0, 0},
        {34, 15, 5},
        {11, 12, 12},
        {12, 12, 0},
        {36, 2, 2},
        {36, 3, 0},
    };
    // Every row either writes the value or deletes it, so no row depends on the value left behind
    // by an earlier row.
    for (const Row& row : rows) {
        if (row.remembered) {
            storeDword(*row.remembered);
        } else {
            forget();
        }
        EXPECT_EQ(Languages::initialLanguageIndex(row.oemCode), row.initial)
            << "OEM " << row.oemCode << ", remembered " << (row.remembered ? int64_t(*row.remembered) : -1);
    }
}

TEST_F(RememberedLanguageTest, ReadGivesMinusOneWhenTheValueCannotBeRead) {
    EXPECT_EQ(Languages::readLanguage(), -1);
    // A REG_SZ of "15" (6 bytes: two UTF-16 characters and the terminator) reads as −1, and OEM 0
    // then falls back to index 0.
    store(REG_SZ, u"15", 6);
    EXPECT_EQ(Languages::readLanguage(), -1);
    EXPECT_EQ(Languages::initialLanguageIndex(0), 0);
}

// The first write must create the missing key as well; the second write replaces the stored value.
TEST_F(RememberedLanguageTest, WriteCreatesTheKeyAndReadGivesTheValueBack) {
    EXPECT_TRUE(Languages::writeLanguage(8));
    EXPECT_EQ(stored(), 8u);
    EXPECT_EQ(Languages::readLanguage(), 8);
    EXPECT_TRUE(Languages::writeLanguage(19));
    EXPECT_EQ(Languages::readLanguage(), 19);
}

TEST_F(RememberedLanguageTest, WriteReportsARegistryFailure) {
    // The host's fault setting makes writes under HKCU\Software\VANTU fail, so writeLanguage
    // returns false and nothing is stored.
    host.addSetting("faults", "registry_readonly", "HKCU\\Software\\VANTU");
    EXPECT_FALSE(Languages::writeLanguage(3));
    EXPECT_EQ(stored(), std::nullopt);
}

}  // namespace
