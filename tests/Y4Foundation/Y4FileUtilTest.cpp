/*
 * Tests the Y4FileUtil helpers against the test host's emulated Windows drives: creating and
 * removing directory trees, moving, deleting and checking paths, and reading the module path.
 * Failures are checked both by the false return and by the Windows error code left for
 * GetLastError. Several tests plant real symbolic links through the host's paths to show that tree
 * removal deletes links themselves and never the folders or files they point to, whether inside or
 * outside the host.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Y4Foundation/Y4FileUtil.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/ModuleApi.h"
#include "tests/support/TestHost.h"

namespace Zorv {
namespace {

namespace fs = std::filesystem;

class Y4FileUtilTest : public vantu::test::HostTest {};

TEST_F(Y4FileUtilTest, CreateDirectoriesMakesEachMissingFolderOnce) {
    // A trailing backslash is accepted, and calling again on existing folders, or on a bare drive
    // root, still succeeds; only an empty path fails.
    EXPECT_TRUE(createDirectories(Y4String(u"C:\\a\\b\\")));
    EXPECT_TRUE(host.exists(u"C:\\a\\b"));
    EXPECT_TRUE(createDirectories(Y4String(u"C:\\a\\b")));  // nothing left to create
    EXPECT_TRUE(createDirectories(Y4String(u"C:\\")));
    EXPECT_FALSE(createDirectories(Y4String()));
}

TEST_F(Y4FileUtilTest, CreateDirectoriesFailsUnderAFileAndOnAShare) {
    host.writeFile(u"C:\\file", "x");
    // A path whose parent is a file cannot be created, nor can a path on a network share.
    EXPECT_FALSE(createDirectories(Y4String(u"C:\\file\\sub")));
    EXPECT_FALSE(createDirectories(Y4String(u"\\\\server\\share\\folder")));
}

TEST_F(Y4FileUtilTest, RemoveDirectoryTreeDeletesEverythingInside) {
    host.writeFile(u"C:\\tree\\a.txt", "a");
    host.writeFile(u"C:\\tree\\sub\\deeper\\b.txt", "b");
    host.makeFolder(u"C:\\tree\\empty");
    EXPECT_TRUE(removeDirectoryTree(Y4String(u"C:\\tree")));
    EXPECT_FALSE(host.exists(u"C:\\tree"));
    // Removing a tree that no longer exists, or an empty path, reports failure.
    EXPECT_FALSE(removeDirectoryTree(Y4String(u"C:\\tree")));  // gone
    EXPECT_FALSE(removeDirectoryTree(Y4String()));
}

TEST_F(Y4FileUtilTest, RemoveDirectoryTreeLeavesLinkedFoldersOutsideAlone) {
    host.writeFile(u"C:\\outside\\keep.txt", "keep");
    host.writeFile(u"C:\\tree\\a.txt", "a");
    host.makeFolder(u"C:\\tree\\sub");
    // A sibling folder of the host directory, outside every emulated drive.
    fs::path beyondHost = fs::path(host.dir()).parent_path() / (fs::path(host.dir()).filename().string() + "-beyond");
    fs::create_directories(beyondHost);
    std::ofstream(beyondHost / "precious.txt") << "precious";
    // Four links inside the tree: to a folder elsewhere in the host, to a folder beyond the host,
    // to a file, and one that points at nothing.
    fs::create_directory_symlink(host.hostPath(u"C:\\outside"), host.hostPath(u"C:\\tree") + "/inHost");
    fs::create_directory_symlink(beyondHost, host.hostPath(u"C:\\tree\\sub") + "/beyond");
    fs::create_symlink(host.hostPath(u"C:\\outside\\keep.txt"), host.hostPath(u"C:\\tree") + "/fileLink");
    fs::create_symlink(host.hostPath(u"C:\\tree") + "/missing", host.hostPath(u"C:\\tree") + "/dangling");

    EXPECT_TRUE(removeDirectoryTree(Y4String(u"C:\\tree")));
    EXPECT_FALSE(host.exists(u"C:\\tree"));
    EXPECT_EQ(host.readFile(u"C:\\outside\\keep.txt"), "keep");
    EXPECT_TRUE(fs::exists(beyondHost / "precious.txt"));

    // A link leading out of the host as the tree's root: refused, the outside stays.
    fs::create_directory_symlink(beyondHost, host.hostPath(u"C:\\rootLink"));
    // When the root itself is a link leading out of the host, removal is refused with access
    // denied and nothing is deleted.
    EXPECT_FALSE(removeDirectoryTree(Y4String(u"C:\\rootLink")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(beyondHost / "precious.txt"));
    fs::remove_all(beyondHost);
}

TEST_F(Y4FileUtilTest, RemoveDirectoryTreeStopsAtAReadOnlyFile) {
    host.writeFile(u"C:\\tree\\locked.txt", "x");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\tree\\locked.txt", FILE_ATTRIBUTE_READONLY));
    // A read-only file makes removal fail with access denied and stay in place.
    EXPECT_FALSE(removeDirectoryTree(Y4String(u"C:\\tree")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(host.exists(u"C:\\tree\\locked.txt"));
}

TEST_F(Y4FileUtilTest, MoveFileReplacesOnlyWhenAsked) {
    host.writeFile(u"C:\\from.txt", "new");
    host.writeFile(u"C:\\to.txt", "old");
    // The destination comes first; without replace an existing destination fails with
    // ERROR_ALREADY_EXISTS and keeps its content.
    EXPECT_FALSE(moveFile(Y4String(u"C:\\to.txt"), Y4String(u"C:\\from.txt"), false));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(host.readFile(u"C:\\to.txt"), "old");
    EXPECT_TRUE(moveFile(Y4String(u"C:\\to.txt"), Y4String(u"C:\\from.txt"), true));
    EXPECT_EQ(host.readFile(u"C:\\to.txt"), "new");
    EXPECT_FALSE(pathExists(Y4String(u"C:\\from.txt")));
}

TEST(Y4FileUtilDriveTest, MoveFileAcrossVolumes) {
    vantu::host::HostOptions options;
    options.extraDrives = {{'D', "fixed"}};
    vantu::test::TestHost host(options);
    host.writeFile(u"C:\\data.db", "content");
    host.writeFile(u"D:\\data.db", "stale");
    // Moving from C: to D: replaces the stale file on D: and removes the source, though the two
    // paths are on different volumes.
    EXPECT_TRUE(moveFile(Y4String(u"D:\\data.db"), Y4String(u"C:\\data.db"), true));
    EXPECT_EQ(host.readFile(u"D:\\data.db"), "content");
    EXPECT_FALSE(host.exists(u"C:\\data.db"));
}

TEST_F(Y4FileUtilTest, ExistsAndDelete) {
    host.writeFile(u"C:\\dir\\f.txt", "x");
    EXPECT_TRUE(pathExists(Y4String(u"C:\\dir")));
    // Path lookup ignores letter case, as Windows paths do.
    EXPECT_TRUE(pathExists(Y4String(u"c:\\DIR\\F.TXT")));
    EXPECT_TRUE(deleteFile(Y4String(u"C:\\dir\\f.txt")));
    EXPECT_FALSE(pathExists(Y4String(u"C:\\dir\\f.txt")));
    // Deleting a file that is already gone fails with ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(deleteFile(Y4String(u"C:\\dir\\f.txt")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Y4FileUtilTest, ModulePathIsTheProgramsWindowsPath) {
    vantu::win::overrideModuleFileName(u"C:\\Setup\\Install.exe");
    EXPECT_EQ(getModulePath(), u"C:\\Setup\\Install.exe");
    // Clears the override so other tests see the real module name.
    vantu::win::overrideModuleFileName(u"");
}

}  // namespace
}  // namespace Zorv
