/*
 * Exercises the host's registry through the Windows registry calls and through RegistryHive
 * directly. Values and keys round-trip with case-insensitive names, handle rights and fault
 * settings are enforced, and hive files are shared by several processes. Hives also survive killed
 * writers and full disks, and RegistryStore::Batch holds its changes back until commit. Small
 * helpers wrap the create or open, set or query, and close sequence, and rewriteKeptInPlace edits
 * a hive file behind the store's back. The RegistryHiveTest cases drive the text form itself:
 * serialization, parsing, escaping, relative headers and the depth limit.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/host/RegistryHive.h"
#include "platform/host/RegistryStore.h"
#include "platform/host/Utf.h"
#include "platform/win/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DiskLimit.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"

namespace {

using vantu::host::HiveId;
using vantu::host::RegistryHive;

// Adds no members to HostTest, so every TEST_F here runs on the host that fixture prepares, and
// RegistryStore::hivePath names that host's hive files.
class RegistryTest : public vantu::test::HostTest {};

// Creates the key if needed with write access only, then stores value as REG_SZ. The byte count
// includes the terminating null, so "C:\Program Files\VANTU" (22 code units) is stored as 46
// bytes. The view must be followed by a null, as every literal passed here is. The first failing
// code is returned, and the handle is closed only when it was opened.
LONG setString(HKEY root, const char16_t* key, const char16_t* name, std::u16string_view value) {
    HKEY k;
    LONG e = RegCreateKeyExW(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &k, nullptr);
    if (e != ERROR_SUCCESS) return e;
    e = RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                       static_cast<DWORD>((value.size() + 1) * 2));
    RegCloseKey(k);
    return e;
}

// Reads at most 4 bytes into value. The type is fetched but never checked, so callers judge only
// by the returned code and the number. On a failed open, value keeps what the caller put in it.
LONG getDword(HKEY root, const char16_t* key, const char16_t* name, DWORD& value) {
    HKEY k;
    LONG e = RegOpenKeyExW(root, key, 0, KEY_READ, &k);
    if (e != ERROR_SUCCESS) return e;
    DWORD size = 4, type = 0;
    e = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(k);
    return e;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Another writer's change of the hive file that a size and times check cannot see: "Kept" goes from 1 to 2 in place,
// the file keeps its size and gets its times back.
void rewriteKeptInPlace(const std::string& path) {
    // The times are taken before the edit so they can be put back afterwards.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string text = fileText(path);
    // Both strings have the same length, so the replacement leaves the file size unchanged.
    const std::string from = "\"Kept\"=dword:00000001", to = "\"Kept\"=dword:00000002";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), to);
    {
        // Opening with in and out writes over the existing bytes without truncating the file.
        std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // The array holds the access time, then the modification time. The status-change time still
    // moves, because utimensat cannot set it.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Unlike setString, this opens the key with full access and passes no options. The DWORD is
// written as its 4 raw bytes.
LONG setDword(HKEY root, const char16_t* key, const char16_t* name, DWORD value) {
    HKEY k;
    LONG e = RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    if (e != ERROR_SUCCESS) return e;
    e = RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(k);
    return e;
}

TEST_F(RegistryTest, ValuesRoundTripWithTypesAndCaseInsensitiveNames) {
    ASSERT_EQ(setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Path", u"C:\\Program Files\\VANTU"), ERROR_SUCCESS);
    // A different spelling of the same path reaches the key setString just created.
    ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"software\\vantu", u"ProgramTypes", 4096), ERROR_SUCCESS);

    HKEY k;
    DWORD disposition = 0;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vantu", 0, nullptr, 0, KEY_READ, nullptr, &k, &disposition),
        ERROR_SUCCESS);
    // The disposition shows the third spelling opened the key instead of creating another one.
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    DWORD type = 0, size = 0;
    // A null data pointer asks only for the type and size: (22 + 1) * 2 = 46 bytes.
    ASSERT_EQ(RegQueryValueExW(k, u"PATH", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, (22u + 1) * 2);
    std::vector<WCHAR> text(size / 2);
    // A 4-byte buffer is too small. The call fails with ERROR_MORE_DATA and writes the full 46
    // back into small.
    DWORD small = 4;
    EXPECT_EQ(RegQueryValueExW(k, u"path", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &small),
              ERROR_MORE_DATA);
    EXPECT_EQ(small, size);
    ASSERT_EQ(RegQueryValueExW(k, u"path", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text.data()), u"C:\\Program Files\\VANTU");
    EXPECT_EQ(RegQueryValueExW(k, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A data buffer without a size pointer is refused rather than written blind.
    EXPECT_EQ(RegQueryValueExW(k, u"path", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // After the first close the handle is gone, so a second close reports an invalid handle.
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);

    DWORD n = 0;
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"programtypes", n), ERROR_SUCCESS);
    EXPECT_EQ(n, 4096u);
    // The current user's hive is separate from the machine's, so the value set under HKLM is not
    // found here.
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"SOFTWARE\\VANTU", u"ProgramTypes", n), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Nothing\\Here", u"x", n), ERROR_FILE_NOT_FOUND);

    // A binary value with bytes that are not text, and the default value.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\VANTU\\VANTU_Launcher\\UI", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // Zero, 0xff, newline and quote bytes check that binary data survives the hive's text form
    // unchanged.
    const BYTE blob[] = {0, 1, 0xff, '\n', '"'};
    ASSERT_EQ(RegSetValueExW(k, u"Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    // A null name sets the default value; 8 bytes hold "def" plus its terminator.
    ASSERT_EQ(RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"def"), 8), ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\vantu\\vantu_launcher\\ui", 0, KEY_READ, &k), ERROR_SUCCESS);
    BYTE back[16];
    size = sizeof back;
    ASSERT_EQ(RegQueryValueExW(k, u"blob", nullptr, &type, back, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(size, sizeof blob);
    EXPECT_EQ(std::memcmp(back, blob, size), 0);
    size = sizeof back;
    // An empty name reaches the same default value the null name set.
    ASSERT_EQ(RegQueryValueExW(k, u"", nullptr, &type, back, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    RegCloseKey(k);
}

// The access asked for at open time limits what the handle may do, whatever the key allows.
TEST_F(RegistryTest, AccessOfTheHandleIsChecked) {
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\T", u"v", 1), ERROR_SUCCESS);
    HKEY k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\T", 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD v = 2;
    // A read-only handle can neither set nor delete a value.
    EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(k, u"v"), ERROR_ACCESS_DENIED);
    RegCloseKey(k);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\T", 0, KEY_WRITE, &k), ERROR_SUCCESS);
    DWORD size = 4;
    // A write-only handle cannot read, but it may delete. The second delete finds nothing left.
    EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(k, u"v"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(k, u"v"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
}

TEST_F(RegistryTest, EnumerationAndDeletion) {
    // The subkeys are created in the order Zeta, alpha, Beta to show that enumeration does not
    // follow creation order.
    for (const char16_t* name : {u"Zeta", u"alpha", u"Beta"}) {
        std::u16string key = std::u16string(u"Software\\E\\") + name;
        ASSERT_EQ(setDword(HKEY_CURRENT_USER, key.c_str(), u"x", 1), ERROR_SUCCESS);
    }
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\E", u"second", 2), ERROR_SUCCESS);
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\E", u"first", 1), ERROR_SUCCESS);
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\E\\Beta\\Deep", u"x", 1), ERROR_SUCCESS);

    HKEY k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\E", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    std::vector<std::u16string> names;
    WCHAR name[64];
    for (DWORD i = 0;; ++i) {
        DWORD size = 64;
        LONG e = RegEnumKeyExW(k, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(e, ERROR_SUCCESS);
        EXPECT_EQ(size, std::u16string(name).size());
        names.emplace_back(name);
    }
    // Subkeys come back sorted without regard to case: alpha, Beta, Zeta.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"alpha", u"Beta", u"Zeta"}));
    DWORD tiny = 4;
    // A 4-character buffer cannot hold "alpha" and its terminator.
    EXPECT_EQ(RegEnumKeyExW(k, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    DWORD size = 64, type = 0, data = 0, dataSize = 4;
    ASSERT_EQ(RegEnumValueW(k, 0, name, &size, nullptr, &type, reinterpret_cast<BYTE*>(&data), &dataSize),
              ERROR_SUCCESS);
    // Values keep their creation order, so index 0 is "second", set before "first".
    EXPECT_EQ(std::u16string(name), u"second");
    EXPECT_EQ(data, 2u);
    size = 64;
    // With two values, index 2 is past the end.
    EXPECT_EQ(RegEnumValueW(k, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    DWORD subKeys = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // Only direct subkeys are counted; Deep under Beta is not one of the three.
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(values, 2u);

    EXPECT_EQ(RegDeleteKeyW(k, u"beta"), ERROR_ACCESS_DENIED);  // still has a subkey
    // Zeta has no subkeys, so a plain delete removes it, and a second delete finds nothing.
    // RegDeleteTreeW then removes Beta together with Deep.
    EXPECT_EQ(RegDeleteKeyW(k, u"zeta"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(k, u"zeta"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeW(k, u"BETA"), ERROR_SUCCESS);
    RegCloseKey(k);

    // SHDeleteKeyW removes the whole tree, alpha included, so the later open of alpha fails.
    EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, u"Software\\E"), ERROR_SUCCESS);
    EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, u"Software\\E"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\E\\alpha", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

// A handle opened before its key was deleted stays open, but writes through it report
// ERROR_KEY_DELETED.
TEST_F(RegistryTest, HandleOfADeletedKeyReportsKeyDeleted) {
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\Gone", u"x", 1), ERROR_SUCCESS);
    HKEY k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Gone", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Gone"), ERROR_SUCCESS);
    DWORD v = 1;
    EXPECT_EQ(RegSetValueExW(k, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
    RegCloseKey(k);
}

// Fault settings name key paths either with the HKLM short form or with the full root name. Deny
// blocks every access below its path, while read-only blocks only changes.
TEST_F(RegistryTest, FaultSettingsAnswerAccessDenied) {
    ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked\\Inner", u"x", 1), ERROR_SUCCESS);
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\ReadOnly", u"x", 1), ERROR_SUCCESS);
    host.addSetting("faults", "registry_deny", "HKLM\\software\\locked");
    host.addSetting("faults", "registry_readonly", "HKEY_CURRENT_USER\\Software\\ReadOnly");

    HKEY k;
    DWORD v = 0;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked", 0, KEY_READ, &k), ERROR_ACCESS_DENIED);
    // A refused open leaves the handle null rather than untouched.
    EXPECT_EQ(k, nullptr);
    // The deny path matches without regard to case and covers keys below it.
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\LOCKED\\Inner", u"x", v), ERROR_ACCESS_DENIED);
    EXPECT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked\\New", u"x", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SHDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked"), ERROR_ACCESS_DENIED);
    // LockedNot shares the text prefix but is a different key, so it is not denied.
    EXPECT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\LockedNot", u"x", 1), ERROR_SUCCESS);

    // Under the read-only path, reads still work, but setting values, creating subkeys and
    // deleting all fail.
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"Software\\ReadOnly", u"x", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\ReadOnly", u"x", 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\ReadOnly\\Sub", u"x", 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, u"Software\\ReadOnly"), ERROR_ACCESS_DENIED);
}

// The child returns 1 if it missed the parent's value and 2 if its own write failed. Each process
// reads what the other wrote through the hive files.
TEST_F(RegistryTest, ValuesSurviveIntoASecondProcessAndBack) {
    ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"FromParent", 7), ERROR_SUCCESS);
    vantu::test::ChildProcess child([](vantu::test::ChildChannel&) {
        DWORD v = 0;
        if (getDword(HKEY_LOCAL_MACHINE, u"software\\vantu", u"fromparent", v) != ERROR_SUCCESS || v != 7) return 1;
        return setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\Child", u"FromChild", 9) == ERROR_SUCCESS ? 0 : 2;
    });
    ASSERT_EQ(child.wait(), 0);
    DWORD v = 0;
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\Child", u"FromChild", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 9u);
}

// Each child writes 40 values to the same key at the same time.
TEST_F(RegistryTest, ConcurrentWritersOfTwoProcessesLoseNothing) {
    auto writer = [](const char16_t* prefix) {
        return [prefix](vantu::test::ChildChannel&) {
            for (int i = 0; i < 40; ++i) {
                // Names are the prefix plus the single character '0' + i, so i = 10 gives ':'.
                // Each writer makes 40 distinct names, and a and b never collide.
                std::u16string name = prefix + std::u16string(1, static_cast<char16_t>(u'0' + i));
                // 0 is ERROR_SUCCESS; any other code ends the child with 1.
                if (setDword(HKEY_CURRENT_USER, u"Software\\Race", name.c_str(), static_cast<DWORD>(i)) != 0) return 1;
            }
            return 0;
        };
    };
    vantu::test::ChildProcess a(writer(u"a"));
    vantu::test::ChildProcess b(writer(u"b"));
    ASSERT_EQ(a.wait(30000), 0);
    ASSERT_EQ(b.wait(30000), 0);
    HKEY k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // 80 values means neither writer's rewrite of the hive dropped the other's writes.
    EXPECT_EQ(values, 80u);
    RegCloseKey(k);
}

// A writer keeps what it holds only for the very content it was made from: a hive another program rewrote in place
// to the same size, with its times set back, still reaches the next write.
TEST_F(RegistryTest, AWriteBuildsOnAHiveRewrittenWithTheSameSizeAndTimes) {
    // Kept is written as 1, so the hive file holds the line rewriteKeptInPlace looks for.
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\Same", u"Kept", 1), ERROR_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(rewriteKeptInPlace(vantu::host::RegistryStore::hivePath(HiveId::CurrentUser)));

    // This write must start from the file as it is now. Afterwards Kept reads 2, from the outside
    // edit, and Added reads 3.
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\Same", u"Added", 3), ERROR_SUCCESS);
    DWORD kept = 0, added = 0;
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"Software\\Same", u"Kept", kept), ERROR_SUCCESS);
    EXPECT_EQ(kept, 2u);
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"Software\\Same", u"Added", added), ERROR_SUCCESS);
    EXPECT_EQ(added, 3u);
}

// A batch takes over the hive this process holds only for the very content it was made from, and a batch that
// changed nothing leaves it held for the next one.
TEST_F(RegistryTest, ABatchBuildsOnAHiveRewrittenWithTheSameSizeAndTimes) {
    using vantu::host::RegistryStore;
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\Same", u"Kept", 1), ERROR_SUCCESS);
    {
        // A batch that wrote nothing ends without commit. It must not leave stale content held for
        // the batch after the rewrite below.
        RegistryStore::Batch unchanged;
        DWORD v = 0;
        ASSERT_EQ(getDword(HKEY_CURRENT_USER, u"Software\\Same", u"Kept", v), ERROR_SUCCESS);
        EXPECT_EQ(v, 1u);
    }
    const std::string path = RegistryStore::hivePath(HiveId::CurrentUser);
    ASSERT_NO_FATAL_FAILURE(rewriteKeptInPlace(path));

    {
        // The committed batch adds Added on top of the rewritten file, and the file keeps Kept at
        // 2.
        RegistryStore::Batch batch;
        ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\Same", u"Added", 3), ERROR_SUCCESS);
        ASSERT_EQ(batch.commit(), ERROR_SUCCESS);
    }
    DWORD kept = 0, added = 0;
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"Software\\Same", u"Kept", kept), ERROR_SUCCESS);
    EXPECT_EQ(kept, 2u);
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"Software\\Same", u"Added", added), ERROR_SUCCESS);
    EXPECT_EQ(added, 3u);
    EXPECT_NE(fileText(path).find("\"Kept\"=dword:00000002"), std::string::npos);
}

TEST_F(RegistryTest, DamagedHiveIsRefusedAndKept) {
    // The hive file is replaced with text lacking the hive header.
    std::string path = vantu::host::RegistryStore::hivePath(HiveId::CurrentUser);
    { std::ofstream(path, std::ios::trunc) << "not a hive\n"; }
    DWORD v = 0;
    // Both reading and writing report the hive as corrupt. The check that follows shows the file
    // is left byte for byte as it was, not replaced by an empty hive.
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"Software", u"x", v), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(setDword(HKEY_CURRENT_USER, u"Software", u"x", 1), ERROR_REGISTRY_CORRUPT);
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "not a hive");
}

TEST_F(RegistryTest, KeysDeeperThanWindowsAllowsAreRefused) {
    std::u16string path;
    // kMaxDepth - 1 names each followed by a backslash; adding "last" gives exactly kMaxDepth
    // names, the deepest path allowed.
    for (size_t i = 0; i < RegistryHive::kMaxDepth - 1; ++i) path += u"k\\";
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (path + u"last").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
    // Going one name deeper than kMaxDepth is refused as an invalid parameter.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (path + u"k\\deeper").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &k, nullptr),
              ERROR_INVALID_PARAMETER);
    std::u16string huge;
    // A 40,000-level path is refused the same way.
    for (int i = 0; i < 40000; ++i) huge += u"k\\";
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, huge.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_INVALID_PARAMETER);
    DWORD v = 0;
    // A read at the allowed depth is answered as not found, not as an invalid parameter.
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, (path + u"last").c_str(), u"x", v), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AHiveWithAKeyTooDeepIsDamagedAndNeverRewritten) {
    // One key 200,000 levels deep (400 KB): reading it must neither recurse nor crash.
    std::string path = vantu::host::RegistryStore::hivePath(HiveId::CurrentUser);
    // After the header line comes one key header with 200,001 names and a default value.
    std::string text = "VANTU REGISTRY HIVE 1\n[a";
    for (int i = 0; i < 200000; ++i) text += "\\a";
    text += "]\n@=dword:00000001\n";
    { std::ofstream(path, std::ios::trunc | std::ios::binary) << text; }
    DWORD v = 0;
    // Reading and writing both refuse the hive, and the file stays exactly as written.
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"Software", u"x", v), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(setDword(HKEY_CURRENT_USER, u"Software", u"x", 1), ERROR_REGISTRY_CORRUPT);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    // kMaxDepth names: one "k", then kMaxDepth - 1 more. It parses, and one more name makes it
    // fail.
    std::string deepest = "VANTU REGISTRY HIVE 1\n[k";
    for (size_t i = 1; i < RegistryHive::kMaxDepth; ++i) deepest += "\\k";
    EXPECT_TRUE(RegistryHive::parse(deepest + "]\n"));
    EXPECT_FALSE(RegistryHive::parse(deepest + "\\k]\n"));
}

// A write to the machine hive removes a leftover temporary beside it and leaves the hive's lock
// file in place.
TEST_F(RegistryTest, AWriteRemovesTemporaryFilesOfKilledWriters) {
    std::string path = vantu::host::RegistryStore::hivePath(HiveId::LocalMachine);
    // The name follows the hive's temporary pattern: the hive path plus ".tmp.".
    std::string stale = path + ".tmp.99999999.0";
    { std::ofstream(stale) << "half a hive"; }
    ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", u"x", 1), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(stale));
    // The lock file beside the hive is kept after the write, not removed with the temporaries.
    EXPECT_TRUE(std::filesystem::exists(path + ".lock"));
}

// A writer killed while it writes the hive leaves its temporary behind; the next write removes it, also in a process
// that wrote before (and so has looked for those of earlier writers already).
TEST_F(RegistryTest, AWriterKilledWhileWritingLeavesATemporaryThatTheNextWriteRemoves) {
    const std::filesystem::path folder =
        std::filesystem::path(vantu::host::RegistryStore::hivePath(HiveId::LocalMachine)).parent_path();
    // Counts files in the hive's folder whose names contain ".tmp.".
    auto temporaries = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            n += e.path().filename().string().find(".tmp.") != std::string::npos;
        return n;
    };
    // The same kill is tried with a plain write and with a write inside a batch commit.
    for (bool inBatch : {false, true}) {
        SCOPED_TRACE(inBatch ? "in a batch" : "alone");
        // The parent writes first, so this process has already written before the child is killed.
        ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", u"x", 1), ERROR_SUCCESS);
        vantu::test::ChildProcess writer([inBatch](vantu::test::ChildChannel&) {
            // Past this size the kernel ends the child in the middle of writing its temporary.
            const rlimit noCore{0, 0};
            rlimit size{};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::getrlimit(RLIMIT_FSIZE, &size);
            // Only the soft limit drops, to 4096 bytes, so writing the 64 KiB value below passes
            // it partway through the temporary.
            size.rlim_cur = 4096;
            ::signal(SIGXFSZ, SIG_DFL);
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return 1;
            HKEY k = nullptr;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                nullptr) != ERROR_SUCCESS)
                return 2;
            const std::vector<BYTE> large(64 * 1024, 0x5a);
            std::optional<vantu::host::RegistryStore::Batch> batch;
            if (inBatch) batch.emplace();
            RegSetValueExW(k, u"Large", 0, REG_BINARY, large.data(), static_cast<DWORD>(large.size()));
            if (batch) batch->commit();
            // Reaching 3 means the child was not killed, which the parent's check rejects.
            return 3;
        });
        // The expectation reads a death by SIGXFSZ as 128 plus the signal number.
        ASSERT_EQ(writer.wait(30000), 128 + SIGXFSZ);
        // The killed child left exactly one temporary behind.
        ASSERT_EQ(temporaries(), 1);
        // This write removes the temporary. The hive still holds x and never got Large.
        ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", u"x", 2), ERROR_SUCCESS);
        EXPECT_EQ(temporaries(), 0);
        DWORD v = 0;
        EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", u"x", v), ERROR_SUCCESS);
        EXPECT_EQ(v, 2u);
        EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", u"Large", v), ERROR_FILE_NOT_FOUND);
    }
}

TEST_F(RegistryTest, AFullDiskFailsTheWriteAndKeepsTheHive) {
    ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", u"x", 1), ERROR_SUCCESS);
    std::string path = vantu::host::RegistryStore::hivePath(HiveId::LocalMachine);
    // The hive's size before the failed write is kept to compare against afterwards.
    auto size = std::filesystem::file_size(path);
    {
        // With room for only half the current hive, the rewrite cannot finish.
        vantu::test::DiskLimit full(size / 2);
        EXPECT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", u"y", 2), ERROR_REGISTRY_IO_FAILED);
    }
    // The hive keeps its size, no temporary is left, x still reads 1 and y was never added.
    EXPECT_EQ(std::filesystem::file_size(path), size);
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_EQ(e.path().string().find(".tmp."), std::string::npos) << e.path();
    DWORD v = 0;
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", u"x", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", u"y", v), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ABatchIsWrittenWholeAtItsCommitWhileAnotherProcessWaitsAndKeepsItsWrite) {
    using vantu::host::RegistryStore;
    ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Before", 1), ERROR_SUCCESS);
    const std::string machine = RegistryStore::hivePath(HiveId::LocalMachine);
    // Another process reads the batch's two values as soon as it may, then writes a value of its own.
    vantu::test::ChildProcess other([](vantu::test::ChildChannel& channel) {
        if (channel.receive(10000) != "go") return 1;
        DWORD first = 0, second = 0;
        getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\Batch", u"First", first);
        getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\Batch", u"Second", second);
        if (setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Other", 3) != ERROR_SUCCESS) return 2;
        channel.send("seen " + std::to_string(first) + " " + std::to_string(second));
        return 0;
    });
    {
        RegistryStore::Batch batch;
        ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\Batch", u"First", 1), ERROR_SUCCESS);
        // The child is released after the first set of the batch. It must then wait, because the
        // batch keeps the hive to itself until commit.
        other.send("go");
        // No reply within 300 ms shows the child is still waiting.
        EXPECT_FALSE(other.receive(300)) << "the other process read the hive in the middle of the batch";
        ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\Batch", u"Second", 2), ERROR_SUCCESS);
        // The batch's own thread sees its values; the hive file holds none of them yet.
        DWORD v = 0;
        EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\Batch", u"First", v), ERROR_SUCCESS);
        // Before commit, the batch's values live only in this process, and the file has no Batch
        // key.
        EXPECT_EQ(fileText(machine).find("Batch"), std::string::npos);
        EXPECT_EQ(batch.commit(), ERROR_SUCCESS);
    }
    // After commit the child reads both values at once, 1 and 2, and then adds Other.
    EXPECT_EQ(other.receive(10000), "seen 1 2");
    EXPECT_EQ(other.wait(), 0);
    // All four values survive: the one written before, both batch values, and the child's value
    // written after the commit.
    for (const auto& [key, name, value] :
         {std::tuple{u"SOFTWARE\\VANTU", u"Before", 1u}, std::tuple{u"SOFTWARE\\VANTU\\Batch", u"First", 1u},
          std::tuple{u"SOFTWARE\\VANTU\\Batch", u"Second", 2u}, std::tuple{u"SOFTWARE\\VANTU", u"Other", 3u}}) {
        DWORD v = 0;
        EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, key, name, v), ERROR_SUCCESS) << vantu::host::toUtf8(name);
        EXPECT_EQ(v, value) << vantu::host::toUtf8(name);
    }
}

TEST_F(RegistryTest, ABatchThatIsNotCommittedOrCannotBeWrittenLeavesBothHivesAsTheyWere) {
    using vantu::host::RegistryStore;
    ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Kept", 1), ERROR_SUCCESS);
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\VANTU", u"Kept", 1), ERROR_SUCCESS);
    const std::string machine = RegistryStore::hivePath(HiveId::LocalMachine);
    const std::string user = RegistryStore::hivePath(HiveId::CurrentUser);
    const std::string machineBefore = fileText(machine), userBefore = fileText(user);
    // The change touches both hives, replacing Kept, adding a key, and adding a 64 KiB value to
    // the user's hive. Every case below rolls all of it back.
    auto change = [] {
        ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Kept", 2), ERROR_SUCCESS);
        ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\New", u"Added", 2), ERROR_SUCCESS);
        // The user's hive grows far past the machine's.
        HKEY k = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\VANTU", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
        const std::vector<BYTE> large(64 * 1024, 0x5a);
        EXPECT_EQ(RegSetValueExW(k, u"Large", 0, REG_BINARY, large.data(), static_cast<DWORD>(large.size())),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    };
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"ended without its commit",
         [&] {
             // The batch is destroyed without commit, so none of its changes reach either file.
             RegistryStore::Batch batch;
             change();
         }},
        {"a batch inside it ended without its commit",
         [&] {
             RegistryStore::Batch outer;
             {
                 RegistryStore::Batch inner;
                 change();
             }
             // Once an inner batch ended without its commit, the outer commit is cancelled, and
             // nothing is written.
             EXPECT_EQ(outer.commit(), ERROR_CANCELLED);
         }},
        {"the user's hive cannot be written, the machine's could",
         [&] {
             RegistryStore::Batch batch;
             change();
             // The limit leaves room for the machine hive plus 4096 bytes but not for the user
             // hive grown by 64 KiB. The failed commit must not leave the machine hive written on
             // its own.
             vantu::test::DiskLimit full(machineBefore.size() + 4096);
             EXPECT_EQ(batch.commit(), ERROR_REGISTRY_IO_FAILED);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        // Both files match their earlier text byte for byte, the old values read back, and no
        // temporary is left.
        EXPECT_EQ(fileText(machine), machineBefore);
        EXPECT_EQ(fileText(user), userBefore);
        DWORD v = 0;
        EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Kept", v), ERROR_SUCCESS);
        EXPECT_EQ(v, 1u);
        EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\New", u"Added", v), ERROR_FILE_NOT_FOUND);
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(machine).parent_path()))
            EXPECT_EQ(e.path().string().find(".tmp."), std::string::npos) << e.path();
    }
}

// A batch keeps its hives locked and writes them where it read them, though a call of its thread names another host
// meanwhile.
TEST_F(RegistryTest, ABatchWritesItsOwnHostsHivesThoughACallInsideItNamesAnotherHost) {
    using vantu::host::RegistryStore;
    const std::string machine = RegistryStore::hivePath(HiveId::LocalMachine);
    {
        RegistryStore::Batch batch;
        ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"First", 1), ERROR_SUCCESS);
        // Creating another TestHost inside the batch switches the host that hivePath and the
        // registry calls name.
        vantu::test::TestHost other;
        ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Other", u"x", 2), ERROR_SUCCESS);
        // The other host's hive got its own write and none of the batch's.
        const std::string otherText = fileText(RegistryStore::hivePath(HiveId::LocalMachine));
        EXPECT_NE(otherText.find("Other"), std::string::npos);
        EXPECT_EQ(otherText.find("First"), std::string::npos);
        EXPECT_EQ(batch.commit(), ERROR_SUCCESS);
    }
    // After the block the first host's hive holds First from the commit and nothing the other host
    // wrote.
    const std::string text = fileText(machine);
    EXPECT_NE(text.find("\"First\"=dword:00000001"), std::string::npos) << text;
    EXPECT_EQ(text.find("Other"), std::string::npos) << text;
    // The batch's locks were let go at its end.
    vantu::test::ChildProcess writer([](vantu::test::ChildChannel&) {
        return setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Second", 2) == ERROR_SUCCESS ? 0 : 1;
    });
    EXPECT_EQ(writer.wait(30000), 0);
}

// The host named again after another one within a batch is the batch's: its calls act on the batch's hives and do
// not wait on the batch's own locks. Run in a child, so that a wait shows as a time-out.
TEST_F(RegistryTest, ABatchTakesItsHostBackAfterACallForAnotherHost) {
    using vantu::host::RegistryStore;
    // Child exit codes 1 to 5 name the step that failed.
    vantu::test::ChildProcess child([](vantu::test::ChildChannel&) {
        RegistryStore::Batch batch;
        if (setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"First", 1) != ERROR_SUCCESS) return 1;
        {
            vantu::test::TestHost other;
            if (setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Other", u"x", 2) != ERROR_SUCCESS) return 2;
        }
        // Once the other host is gone, this write goes into the batch's hive instead of waiting on
        // the batch's own lock. The read that follows still sees First from before.
        if (setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Again", 3) != ERROR_SUCCESS) return 3;
        DWORD v = 0;
        if (getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"First", v) != ERROR_SUCCESS || v != 1) return 4;
        return batch.commit() == ERROR_SUCCESS ? 0 : 5;
    });
    // A hang inside the child would end this wait with a time-out instead of 0.
    ASSERT_EQ(child.wait(30000), 0);
    const std::string text = fileText(RegistryStore::hivePath(HiveId::LocalMachine));
    EXPECT_NE(text.find("\"First\"=dword:00000001"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Again\"=dword:00000003"), std::string::npos) << text;
    EXPECT_EQ(text.find("Other"), std::string::npos) << text;
}

TEST(RegistryHiveTest, ManyValuesInOneKeyKeepTheirOrderAndNames) {
    // 64k values: setting and reading them back takes linear time (the benchmark measures it).
    RegistryHive hive;
    // Values are named v0 to v65535.
    auto& key = hive.root().createSubkey(u"K");
    for (uint32_t i = 0; i < 65536; ++i) key.setValue(u"v" + vantu::host::fromUtf8(std::to_string(i)), 4, {1, 0, 0, 0});
    // V17 matches v17 without regard to case, so it replaces that value in place instead of adding
    // a new one, and the stored name stays v17.
    key.setValue(u"V17", 4, {2, 0, 0, 0});
    // After v3 is removed, 65,535 values remain and index 3 holds v4, so order is kept across
    // removal and the text round trip.
    ASSERT_TRUE(key.removeValue(u"v3"));
    auto parsed = RegistryHive::parse(hive.serialize());
    ASSERT_TRUE(parsed);
    const auto* k = parsed->root().subkey(u"k");
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->values.size(), 65535u);
    EXPECT_EQ(k->values[3].name, u"v4");
    ASSERT_NE(k->value(u"V17"), nullptr);
    EXPECT_EQ(k->value(u"v17")->data[0], 2);
    EXPECT_EQ(k->value(u"v3"), nullptr);
}

TEST(RegistryHiveTest, TextFormIsReadableAndRoundTrips) {
    RegistryHive hive;
    // The key name holds '%' and ']'. The serialized header escapes them as %0025 and %005D, four
    // hex digits of each code unit.
    auto& key = hive.root().createSubkey(u"SOFTWARE").createSubkey(u"Odd%Name]");
    // Type 1 ends in a null code unit, so it is written as a quoted string; the backslash is
    // doubled in the text.
    key.setValue(u"Path", 1, {'C', 0, ':', 0, '\\', 0, 0, 0});
    // The DWORD bytes are little-endian and are written as eight hex digits: 00001000.
    key.setValue(u"Count", 4, {0x00, 0x10, 0, 0});
    // A quote and a newline in a value name are escaped inside the quotes. Type 3 is written as
    // hex bytes.
    key.setValue(u"Quote\"\n", 3, {1, 2});
    // An empty value name is written as @, and type 2 as expand_sz.
    key.setValue(u"", 2, {'%', 0, 0, 0});
    // Type 1 data without a terminating null code unit falls back to hex(1) bytes, so it is not
    // shortened.
    key.setValue(u"NoZero", 1, {'a', 0});
    key.setValue(u"Lone", 1, {0x00, 0xD8, 0, 0});
    // A key with no values still gets its own header line.
    hive.root().createSubkey(u"Empty");
    std::string text = hive.serialize();
    EXPECT_NE(text.find("[SOFTWARE\\Odd%0025Name%005D]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Path\"=sz:\"C:\\\\\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Count\"=dword:00001000"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Quote\\\"\\n\"=hex(3):01,02"), std::string::npos) << text;
    EXPECT_NE(text.find("@=expand_sz:\"%\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"NoZero\"=hex(1):61,00"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Lone\"=sz:\"\\uD800\""), std::string::npos) << text;
    EXPECT_NE(text.find("[Empty]"), std::string::npos) << text;

    auto back = RegistryHive::parse(text);
    ASSERT_TRUE(back.has_value());
    // Serializing the parsed hive reproduces the text exactly.
    EXPECT_EQ(back->serialize(), text);
    // find takes unescaped names and matches them without regard to case, while the key keeps its
    // original spelling.
    auto* k = back->find({u"software", u"ODD%NAME]"});
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->name, u"Odd%Name]");
    ASSERT_NE(k->value(u"lone"), nullptr);
    EXPECT_EQ(k->value(u"lone")->data, (std::vector<uint8_t>{0x00, 0xD8, 0, 0}));

    // Each case is rejected: empty input, a value before any key, short DWORD digits, a one-digit
    // hex byte, and an empty name between backslashes. So are a broken quoted name, an escaped
    // backslash in a key name, and a wrong header line.
    for (const char* bad :
         {"", "VANTU REGISTRY HIVE 1\n\"x\"=dword:1\n", "VANTU REGISTRY HIVE 1\n[a]\n\"x\"=dword:1\n",
          "VANTU REGISTRY HIVE 1\n[a]\n\"x\"=hex(3):1\n", "VANTU REGISTRY HIVE 1\n[a\\\\b]\n",
          "VANTU REGISTRY HIVE 1\n[a]\n\"x=sz:\"\"\n", "VANTU REGISTRY HIVE 1\n[a%005Cb]\n", "OTHER\n"}) {
        EXPECT_FALSE(RegistryHive::parse(bad).has_value()) << bad;
    }
}

TEST(RegistryHiveTest, DeepTreesKeepTheTextLinearInTheirSize) {
    // A key and a leaf beside it at every level down to the depth limit.
    RegistryHive hive;
    // Each level gets a leaf key holding a DWORD and a next level named level000, down to
    // kMaxDepth - 1 levels.
    RegistryHive::Key* key = &hive.root();
    size_t keys = 0;
    for (size_t depth = 1; depth < RegistryHive::kMaxDepth; ++depth) {
        key->createSubkey(u"leaf%").setValue(u"v", 4, {1, 0, 0, 0});
        key = &key->createSubkey(u"level000");
        keys += 2;
    }
    key->setValue(u"deepest", 1, {'x', 0, 0, 0});
    const std::string text = hive.serialize();
    // Each key's header is bounded, whatever its depth (a full path would take about 2.3 MB here).
    EXPECT_LT(text.size(), keys * 300) << text.size();
    auto back = RegistryHive::parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->serialize(), text);
    // kMaxDepth - 1 names reach the deepest key; the upper case shows find ignores case. Swapping
    // the last name for leaf% finds the leaf at that level.
    std::vector<std::u16string> path(RegistryHive::kMaxDepth - 1, u"LEVEL000");
    const auto* deepest = back->find(path);
    ASSERT_NE(deepest, nullptr);
    ASSERT_NE(deepest->value(u"deepest"), nullptr);
    path.back() = u"leaf%";
    EXPECT_NE(back->find(path), nullptr);
    // Short paths keep their readable full headers.
    EXPECT_NE(text.find("\n[level000\\level000\\leaf%0025]\n"), std::string::npos);
}

TEST(RegistryHiveTest, RelativeHeadersNameAKeyOnThePathOfTheOneBefore) {
    const std::string head = "VANTU REGISTRY HIVE 1\n";
    // [\N\name] keeps the first N names of the previous header's path and adds name. After [a],
    // [\1\b] is a\b and [\2\c] is a\b\c. [\0\d] is d, and [\1\e] after it is d\e.
    auto hive = RegistryHive::parse(head + "[a]\n[\\1\\b]\n\"x\"=dword:00000001\n[\\2\\c]\n[\\0\\d]\n[\\1\\e]\n");
    ASSERT_TRUE(hive);
    ASSERT_NE(hive->find({u"a", u"b", u"c"}), nullptr);
    ASSERT_NE(hive->find({u"a", u"b"})->value(u"x"), nullptr);
    EXPECT_NE(hive->find({u"d", u"e"}), nullptr);
    // A full header sets the path the next relative one goes from.
    auto mixed = RegistryHive::parse(head + "[a\\b\\c]\n[x]\n[\\1\\y]\n[a\\b]\n[\\2\\z]\n");
    ASSERT_TRUE(mixed);
    EXPECT_NE(mixed->find({u"x", u"y"}), nullptr);
    EXPECT_NE(mixed->find({u"a", u"b", u"z"}), nullptr);
    // A full header repeating the leading names of the one before it ends the path where it ends.
    auto repeated = RegistryHive::parse(head + "[a\\b\\c]\n[a\\b]\n[\\2\\z]\n[A\\q]\n[\\2\\w]\n");
    ASSERT_TRUE(repeated);
    EXPECT_NE(repeated->find({u"a", u"b", u"z"}), nullptr);
    EXPECT_NE(repeated->find({u"a", u"q", u"w"}), nullptr);
    EXPECT_EQ(repeated->root().subkeys.size(), 1u);
    // Refused: a relative header with no path before it, and a count past the previous depth. Also
    // refused: a missing count, a missing or empty name, a non-digit count, leading zeros, an
    // escaped backslash, and a count beyond a path a later full header shortened.
    for (const char* bad : {"[\\1\\b]", "[a]\n[\\2\\b]", "[\\\\b]", "[\\0\\]", "[\\0]", "[\\x\\b]", "[\\00000\\b]",
                            "[a]\n[\\1\\b%005Cc]", "[a\\b\\c]\n[a]\n[\\2\\z]"}) {
        EXPECT_FALSE(RegistryHive::parse(head + bad + "\n")) << bad;
    }
    // The depth limit holds for relative headers too.
    std::string deep = head + "[k]\n";
    // Each relative header adds one level, up to kMaxDepth names, which parses; one more level
    // fails.
    for (size_t depth = 1; depth < RegistryHive::kMaxDepth; ++depth) deep += "[\\" + std::to_string(depth) + "\\k]\n";
    EXPECT_TRUE(RegistryHive::parse(deep));
    EXPECT_FALSE(RegistryHive::parse(deep + "[\\" + std::to_string(RegistryHive::kMaxDepth) + "\\k]\n"));
}

TEST(RegistryHiveTest, ReadsAHandWrittenHive) {
    // Reads a sample hive kept with the test sources, in binary so its line ends reach the parser
    // unchanged.
    std::ifstream in(vantu::test::sourceDir() + "/tests/data/registry/sample.reg", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto hive = RegistryHive::parse(text);
    ASSERT_TRUE(hive.has_value());
    auto* vantu = hive->find({u"software", u"vantu"});
    ASSERT_NE(vantu, nullptr);
    ASSERT_EQ(vantu->values.size(), 4u);
    EXPECT_EQ(vantu->value(u"PATH")->type, 1u);
    std::vector<uint8_t> path;
    // Each character of the path fits in one byte, so its UTF-16 bytes are that byte and a zero.
    // Two zero bytes end the string.
    for (char16_t c : std::u16string(u"C:\\Program Files\\VANTU")) {
        path.push_back(static_cast<uint8_t>(c));
        path.push_back(0);
    }
    path.insert(path.end(), {0, 0});
    EXPECT_EQ(vantu->value(u"Path")->data, path);
    EXPECT_EQ(vantu->value(u"ProgramTypes")->data, (std::vector<uint8_t>{0x00, 0x10, 0, 0}));
    // The default value has type 2; a value named with a tab and a quote holds the bytes 00 and
    // ff.
    EXPECT_EQ(vantu->value(u"")->type, 2u);
    EXPECT_EQ(vantu->value(u"Tab\tQuote\"")->data, (std::vector<uint8_t>{0x00, 0xff}));
    auto* ui = hive->find({u"SOFTWARE", u"VANTU", u"VANTU_Launcher", u"UI"});
    ASSERT_NE(ui, nullptr);
    // The UI key, reached by a four-name path, holds a value of type 7.
    EXPECT_EQ(ui->value(u"OEM")->type, 7u);
    EXPECT_NE(hive->find({u"odd%name]"}), nullptr);
    // The vantu key has exactly one subkey.
    EXPECT_EQ(vantu->subkeys.size(), 1u);
}

TEST_F(RegistryTest, ClassesRootIsTheMachinesClassesKey) {
    // A key made under HKEY_CLASSES_ROOT appears under HKLM\SOFTWARE\Classes. Deleting that tree
    // from HKLM also removes it from HKEY_CLASSES_ROOT.
    ASSERT_EQ(setDword(HKEY_CLASSES_ROOT, u".vpk", u"x", 3), ERROR_SUCCESS);
    DWORD v = 0;
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.vpk", u"x", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 3u);
    ASSERT_EQ(SHDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes"), ERROR_SUCCESS);
    HKEY k;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".vpk", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

}  // namespace
