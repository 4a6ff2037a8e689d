/*
 * Tests the registry wrapper through the fixture's host. The sub-key is trimmed and given a
 * trailing backslash. set_dword creates missing keys and writes a REG_DWORD that the raw API reads
 * back, and both get_dword and set_dword leave the Windows result in last_result. The failure
 * cases are a type mismatch, a missing value or key, a key denied through a host fault setting,
 * and broken preconditions. The last test swaps the shared logger's writer to show that the
 * wrapper's assertion text appears only while assertions are on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MoRUGeneric/console_logger.h"
#include "MoRUUtil/Q6Registry.h"
#include "tests/support/TestHost.h"

namespace Zorv::moru {
namespace {

using gr1::tstring;

// put() seeds values through the raw Win32 calls, so the wrapper's reads are checked against data
// it did not write.
class Q6RegistryTest : public vantu::test::HostTest {
protected:
    // Writes a raw value straight through the registry API.
    void put(HKEY root, const char16_t* key, const char16_t* name, DWORD type, const void* data, DWORD size) {
        HKEY handle = nullptr;
        // An ASSERT inside a void helper returns only from put, so the test itself carries on
        // after a failed write.
        ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(handle, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(handle);
    }
};

TEST_F(Q6RegistryTest, SubKeyIsTrimmedAndEndsWithABackslash) {
    registry reg(tstring(u"  Software\\VANTU\t"), HKEY_LOCAL_MACHINE);
    // The leading spaces and the trailing tab are cut, and one backslash is added.
    EXPECT_EQ(reg.sub_key().str(), u"Software\\VANTU\\");
    EXPECT_TRUE(reg.is_valid());
    // An empty sub-key becomes a lone backslash.
    EXPECT_EQ(registry(tstring(u""), HKEY_LOCAL_MACHINE).sub_key().str(), u"\\");

    DWORD stored = 0x1234;
    put(HKEY_LOCAL_MACHINE, u"Software\\VANTU\\VANTU_Launcher\\UI", u"OEM", REG_DWORD, &stored, sizeof stored);
    DWORD value = 0;
    // The key argument is relative to the sub-key, so this reads Software\VANTU\VANTU_Launcher\UI.
    EXPECT_TRUE(reg.get_dword(tstring(u"VANTU_Launcher\\UI"), tstring(u"OEM"), value));
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(reg.last_result(), ERROR_SUCCESS);
}

TEST_F(Q6RegistryTest, SetCreatesMissingKeysAndReadsBack) {
    registry reg(tstring(u"Software\\VANTU\\VANTU_Launcher\\"), HKEY_CURRENT_USER);
    DWORD language = 7;
    // set_dword takes a pointer to the value, while get_dword fills a reference.
    ASSERT_TRUE(reg.set_dword(tstring(u"UI"), tstring(u"LANGUAGE"), &language));
    EXPECT_EQ(reg.last_result(), ERROR_SUCCESS);

    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\VANTU\\VANTU_Launcher\\UI", 0, KEY_READ, &handle),
              ERROR_SUCCESS);
    DWORD type = 0, data = 0, size = sizeof data;
    ASSERT_EQ(RegQueryValueExW(handle, u"LANGUAGE", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size),
              ERROR_SUCCESS);
    RegCloseKey(handle);
    EXPECT_EQ(type, REG_DWORD);
    // A size of 4 confirms that a plain 32-bit value was stored.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(data, 7u);

    DWORD value = 0;
    EXPECT_TRUE(reg.get_dword(tstring(u"ui"), tstring(u"language"), value));  // names ignore case
    EXPECT_EQ(value, 7u);
}

TEST_F(Q6RegistryTest, ResultCodesOfFailedReads) {
    const char16_t text[] = u"4096";
    put(HKEY_LOCAL_MACHINE, u"Software\\VANTU", u"ProgramTypes", REG_SZ, text, sizeof text);
    registry reg(tstring(u"Software\\VANTU"), HKEY_LOCAL_MACHINE);
    DWORD value = 99;

    EXPECT_FALSE(reg.get_dword(tstring(u""), tstring(u"ProgramTypes"), value));
    EXPECT_EQ(reg.last_result(), ERROR_DATATYPE_MISMATCH);  // 1630: stored as a string
    EXPECT_FALSE(reg.get_dword(tstring(u""), tstring(u"Missing"), value));
    EXPECT_EQ(reg.last_result(), ERROR_FILE_NOT_FOUND);
    // A missing key gives the same code as a missing value.
    EXPECT_FALSE(reg.get_dword(tstring(u"NoSuchKey"), tstring(u"Path"), value));
    EXPECT_EQ(reg.last_result(), ERROR_FILE_NOT_FOUND);
    // None of the failed reads writes the output value.
    EXPECT_EQ(value, 99u);
}

TEST_F(Q6RegistryTest, DeniedKeyAnswersAccessDenied) {
    // The host fault setting makes this key refuse access to writes and reads alike.
    host.addSetting("faults", "registry_deny", "HKLM\\Software\\Locked");
    registry reg(tstring(u"Software\\Locked"), HKEY_LOCAL_MACHINE);
    DWORD value = 1;
    EXPECT_FALSE(reg.set_dword(tstring(u""), tstring(u"X"), &value));
    EXPECT_EQ(reg.last_result(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(reg.get_dword(tstring(u""), tstring(u"X"), value));
    EXPECT_EQ(reg.last_result(), ERROR_ACCESS_DENIED);
}

TEST_F(Q6RegistryTest, BrokenPreconditionsFailQuietly) {
    // A null root key makes the object invalid, and every call on it fails.
    registry invalid(tstring(u"Software"), nullptr);
    DWORD value = 0;
    EXPECT_FALSE(invalid.is_valid());
    EXPECT_FALSE(invalid.get_dword(tstring(u""), tstring(u"X"), value));
    EXPECT_FALSE(invalid.set_dword(tstring(u""), tstring(u"X"), &value));
    DWORD result = 77;
    // A null data pointer or a zero size fails before any registry call is made, so the result
    // stays as it was.
    EXPECT_FALSE(set_value(HKEY_CURRENT_USER, tstring(u"Software\\A"), tstring(u"X"), REG_DWORD, nullptr, 4, result));
    EXPECT_FALSE(set_value(HKEY_CURRENT_USER, tstring(u"Software\\A"), tstring(u"X"), REG_DWORD, &value, 0, result));
    EXPECT_EQ(result, 77u);  // untouched: nothing was called
}

// Texts collected by capture() while it is the logger's writer.
std::vector<std::u16string> reports;

void capture(int, std::u16string_view format, Y4FormatArgs args) {
    std::u16string text;
    _framework_vformat(text, format, args.data, args.count);
    reports.push_back(text);
}

TEST_F(Q6RegistryTest, AssertionTextGoesThroughTheLoggerOnlyWhenSwitchedOn) {
    console_logger& logger = console_logger::instance();
    auto previous = logger.writer();
    logger.set_writer(&capture);
    reports.clear();
    registry reg(tstring(u"Software\\VANTU"), HKEY_LOCAL_MACHINE);
    DWORD value = 0;
    // With assertions off, the failed read reports nothing.
    EXPECT_FALSE(reg.get_dword(tstring(u"Nothing"), tstring(u"X"), value));
    EXPECT_TRUE(reports.empty());

    logger.set_assertions(true);
    EXPECT_FALSE(reg.get_dword(tstring(u"Nothing"), tstring(u"X"), value));
    // Both switches are restored before the ASSERT below, so a failure cannot leave the shared
    // logger changed.
    logger.set_assertions(false);
    logger.set_writer(previous);
    ASSERT_EQ(reports.size(), 1u);
    // The report names Q6Registry.cpp and a line number, which is left unchecked, followed by the
    // expression moru::is_valid(sh).
    EXPECT_NE(reports[0].find(u"Q6Registry.cpp("), std::u16string::npos);
    EXPECT_NE(reports[0].find(u"): assertion 'moru::is_valid(sh)' failed.\n"), std::u16string::npos);
}

}  // namespace
}  // namespace Zorv::moru
