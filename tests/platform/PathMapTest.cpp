/*
 * Tests the translation between Windows-style paths and the host folder tree under the test host's
 * drives folder. It covers normalising input to full paths, refusing names and path forms that are
 * not served, and matching existing components without regard to case. It also covers mapping host
 * paths back and keeping a current folder. The fixture supplies the host whose folder and files
 * the tests write through.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/WinError.h"
#include "platform/host/PathMap.h"
#include "tests/support/TestHost.h"

using vantu::host::PathMap;

namespace {

class PathMapTest : public vantu::test::HostTest {};

TEST_F(PathMapTest, FullPathNormalisesSeparatorsDotsAndRelativePaths) {
    // Relative cases below resolve against this folder: sub\f.txt becomes C:\Windows\sub\f.txt and
    // ..\x climbs to C:\x. The drive-relative C:rel uses it too, while D:rel falls to the root of
    // D.
    ASSERT_EQ(PathMap::setCurrentDirectory(u"C:\\Windows"), ERROR_SUCCESS);
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"c:\\a\\b", u"C:\\a\\b"},
        {u"C:/a/b/", u"C:\\a\\b"},
        {u"C:\\a\\.\\b\\..\\c", u"C:\\a\\c"},
        {u"C:\\..\\..\\a", u"C:\\a"},
        {u"C:\\a\\\\b", u"C:\\a\\b"},
        {u"sub\\f.txt", u"C:\\Windows\\sub\\f.txt"},
        {u"..\\x", u"C:\\x"},
        {u"\\top", u"C:\\top"},
        {u"C:rel", u"C:\\Windows\\rel"},
        {u"D:rel", u"D:\\rel"},
        {u"\\\\?\\C:\\long", u"C:\\long"},
        {u"C:\\Windows\\System32\\..", u"C:\\Windows"},
    };
    for (const auto& c : cases) {
        std::u16string full;
        EXPECT_EQ(PathMap::fullPath(c.in, full), ERROR_SUCCESS);
        EXPECT_EQ(full, c.out);
    }
}

TEST_F(PathMapTest, RefusesBadNamesUncPathsAndOverlongPaths) {
    struct Case {
        std::u16string in;
        DWORD error;
    } cases[] = {
        {u"C:\\a\"b", ERROR_INVALID_NAME},
        {u"C:\\a<b", ERROR_INVALID_NAME},
        {u"C:\\a>b", ERROR_INVALID_NAME},
        {u"C:\\a|b", ERROR_INVALID_NAME},
        {u"C:\\a?b", ERROR_INVALID_NAME},
        {u"C:\\a*b", ERROR_INVALID_NAME},
        {u"C:\\a:b", ERROR_INVALID_NAME},
        {u"C:\\a\x01z", ERROR_INVALID_NAME},
        {u"1:\\a", ERROR_INVALID_NAME},
        {u"", ERROR_INVALID_NAME},
        {u"\\\\server\\share\\f", ERROR_BAD_NETPATH},
        {u"\\\\?\\UNC\\server\\share\\f", ERROR_BAD_NETPATH},
        {u"\\\\?\\unc\\server\\share", ERROR_BAD_NETPATH},
        {u"\\\\.\\COM1", ERROR_BAD_NETPATH},
        {u"//./pipe/x", ERROR_BAD_NETPATH},
        {u"\\\\?\\Volume{0}\\f", ERROR_BAD_NETPATH},
        {u"C:\\" + std::u16string(257, u'x'), ERROR_FILENAME_EXCED_RANGE},
    };
    // Each bad input gives the same error from fullPath and from toHost, and toHost leaves the
    // host path empty on failure.
    for (const auto& c : cases) {
        std::u16string full;
        EXPECT_EQ(PathMap::fullPath(c.in, full), c.error);
        std::string hostPath;
        EXPECT_EQ(PathMap::toHost(c.in, hostPath), c.error);
        EXPECT_TRUE(hostPath.empty());
    }
    std::u16string full;
    EXPECT_EQ(PathMap::fullPath(u"C:\\" + std::u16string(256, u'x'), full), ERROR_SUCCESS);
    EXPECT_EQ(PathMap::fullPath(u"\\\\?\\C:\\dir\\f.txt", full), ERROR_SUCCESS);
    EXPECT_EQ(full, u"C:\\dir\\f.txt");
    // With the third argument set, wildcards pass in the last component only; one in a folder name
    // still gives ERROR_INVALID_NAME.
    EXPECT_EQ(PathMap::fullPath(u"C:\\dir\\*.txt", full, true), ERROR_SUCCESS);
    EXPECT_EQ(PathMap::fullPath(u"C:\\d*r\\x.txt", full, true), ERROR_INVALID_NAME);
}

TEST_F(PathMapTest, ResolvesExistingComponentsWithoutCaseAndKeepsNewNames) {
    host.writeFile(u"C:\\Program Files\\Vantu\\Data.BIN", "x");
    std::string hostPath;
    std::u16string windowsPath;
    // Existing components match whatever their case and come back in their on-disk spelling, in
    // both the host and the Windows result.
    ASSERT_EQ(PathMap::toHost(u"c:\\PROGRAM FILES\\vantu\\data.bin", hostPath, &windowsPath), ERROR_SUCCESS);
    EXPECT_EQ(hostPath, host.dir() + "/drives/C/Program Files/Vantu/Data.BIN");
    EXPECT_EQ(windowsPath, u"C:\\Program Files\\Vantu\\Data.BIN");

    // NewDir does not exist, so it keeps the caller's spelling, while the existing Program Files
    // before it is still corrected.
    ASSERT_EQ(PathMap::toHost(u"C:\\program files\\NewDir\\New.txt", hostPath, &windowsPath), ERROR_SUCCESS);
    EXPECT_EQ(hostPath, host.dir() + "/drives/C/Program Files/NewDir/New.txt");
    EXPECT_EQ(windowsPath, u"C:\\Program Files\\NewDir\\New.txt");

    host.writeFile(u"C:\\Ünïcode\\Файл.txt", "y");
    // Case folding reaches beyond ASCII letters.
    ASSERT_EQ(PathMap::toHost(u"C:\\üNÏCODE\\фАЙЛ.TXT", hostPath), ERROR_SUCCESS);
    EXPECT_EQ(hostPath, host.dir() + "/drives/C/Ünïcode/Файл.txt");
}

TEST_F(PathMapTest, DriveMustExistInTheHost) {
    std::string hostPath;
    // Q has no folder under the host's drives, so the path is not found; the drive root maps to
    // the drive folder with no trailing separator.
    EXPECT_EQ(PathMap::toHost(u"Q:\\a", hostPath), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(PathMap::toHost(u"c:\\", hostPath), ERROR_SUCCESS);
    EXPECT_EQ(hostPath, host.dir() + "/drives/C");
}

TEST_F(PathMapTest, ReverseMapGivesTheWindowsPath) {
    EXPECT_EQ(PathMap::toWindows(host.dir() + "/drives/C/Setup/Install.exe"), u"C:\\Setup\\Install.exe");
    EXPECT_EQ(PathMap::toWindows(host.dir() + "/drives/C"), u"C:\\");
    EXPECT_EQ(PathMap::toWindows(host.dir() + "/drives/C/a/../b"), u"C:\\b");
    // Host paths outside the drives folder, even inside the host folder, have no Windows form.
    EXPECT_EQ(PathMap::toWindows(host.dir() + "/registry/HKLM.reg"), std::nullopt);
    EXPECT_EQ(PathMap::toWindows("/usr/bin/env"), std::nullopt);
    host.writeFile(u"C:\\Setup\\Install.exe", "");
    std::string hostPath;
    ASSERT_EQ(PathMap::toHost(u"C:\\setup\\install.exe", hostPath), ERROR_SUCCESS);
    // A round trip through toHost returns the on-disk spelling, not the case asked for.
    EXPECT_EQ(PathMap::toWindows(hostPath), u"C:\\Setup\\Install.exe");
}

TEST_F(PathMapTest, CurrentDirectoryMustBeAnExistingFolder) {
    EXPECT_EQ(PathMap::currentDirectory(), u"C:\\");
    EXPECT_EQ(PathMap::setCurrentDirectory(u"C:\\missing"), ERROR_FILE_NOT_FOUND);
    host.writeFile(u"C:\\file.txt", "");
    EXPECT_EQ(PathMap::setCurrentDirectory(u"C:\\file.txt"), ERROR_DIRECTORY);
    ASSERT_EQ(PathMap::setCurrentDirectory(u"c:\\windows\\system32"), ERROR_SUCCESS);
    EXPECT_EQ(PathMap::currentDirectory(), u"C:\\Windows\\System32");
    // Setting the current folder also moves the host process's working directory to the mapped
    // folder.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(host.dir() + "/drives/C/Windows/System32"));
}

}  // namespace
