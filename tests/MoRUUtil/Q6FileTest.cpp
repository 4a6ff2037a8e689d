/*
 * Exercises file_basic and the path helpers through the fixture's host, which seeds and reads
 * files. It covers open flags that keep or truncate a file; reading, seeking and resizing; and the
 * error codes of failed writes and opens. It also covers names taken from the full path, file
 * times and handle duplication, path_root and full_path, and get_module_file_name. Contents
 * written through a file_basic are checked only after that object's scope has ended.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "MoRUUtil/Q6File.h"
#include "MoRUUtil/Q6PathFunctional.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/ModuleApi.h"
#include "tests/support/TestHost.h"

namespace Zorv::moru {
namespace {

using gr1::tstring;

class Q6FileTest : public vantu::test::HostTest {};

TEST_F(Q6FileTest, CreateFlagsTruncateOrKeep) {
    host.writeFile(u"C:\\out\\pkg.bin", "old content");
    {
        file_basic keep(tstring(u"C:\\out\\pkg.bin"), 0x3001);  // create, keep existing, write
        ASSERT_TRUE(keep.is_valid());
        // Keeping the existing file leaves its 11 bytes in place.
        EXPECT_EQ(keep.size(), 11u);
    }
    EXPECT_EQ(host.readFile(u"C:\\out\\pkg.bin"), "old content");
    {
        file_basic create(tstring(u"C:\\out\\pkg.bin"), 0x9001);  // binary, create, write
        ASSERT_TRUE(create.is_valid());
        // This flag set truncates, so the size starts at zero.
        EXPECT_EQ(create.size(), 0u);
        EXPECT_EQ(create.write("new", 3), 3u);
    }
    EXPECT_EQ(host.readFile(u"C:\\out\\pkg.bin"), "new");
}

TEST_F(Q6FileTest, ReadSeekTellAndSize) {
    host.writeFile(u"C:\\data.bin", "0123456789");
    file_basic file(tstring(u"C:\\data.bin"), 0x8002);  // binary, read and write
    ASSERT_TRUE(file.is_valid());
    EXPECT_TRUE(file.owned());
    char buffer[4] = {};
    // A zero-length read returns 0 and does not move the position, since the next read still
    // starts at the first byte.
    EXPECT_EQ(file.read(buffer, 0), 0u);
    EXPECT_EQ(file.read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.tell(), 4u);
    // Seeking 2 bytes before the end leaves 2 bytes, so a 4-byte read returns only 2.
    EXPECT_TRUE(file.seek(-2, FILE_END));
    EXPECT_EQ(file.read(buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_TRUE(file.set_size(5));
    EXPECT_EQ(file.size(), 5u);
    EXPECT_TRUE(file.flush());
    EXPECT_TRUE(file.lock(0, 5));
    EXPECT_TRUE(file.unlock(0, 5));
    // reserved answers false for these null arguments.
    EXPECT_FALSE(file.reserved(nullptr, nullptr, nullptr, nullptr));
    file.close();
    EXPECT_FALSE(file.is_valid());
    // close also clears the stored path, and later calls such as flush fail.
    EXPECT_TRUE(file.path().empty());
    EXPECT_FALSE(file.flush());
    // set_size(5) cut the file on disk down to its first five bytes.
    EXPECT_EQ(host.readFile(u"C:\\data.bin"), "01234");
}

TEST_F(Q6FileTest, WriteToAReadOnlyHandleReportsTheError) {
    host.writeFile(u"C:\\data.bin", "x");
    // This flag value gives a read-only handle, so the write below is refused.
    file_basic file(tstring(u"C:\\data.bin"), 0x8000);
    ASSERT_TRUE(file.is_valid());
    DWORD error = 0;
    // The return value is the number of bytes written, 0 here, and the optional third argument
    // receives the Windows error.
    EXPECT_EQ(file.write("y", 1, &error), 0u);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
}

TEST_F(Q6FileTest, MissingFileGivesFalseAndTheWindowsError) {
    file_basic file(tstring(u"C:\\nothing.bin"), 0x8000);
    EXPECT_FALSE(file.is_valid());
    // The failed open leaves its Windows error in GetLastError.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    FILETIME time{};
    // Time queries on an invalid file return false.
    EXPECT_FALSE(file.last_write_filetime(time));
    std::int64_t seconds = 0;
    EXPECT_FALSE(file.creation_time(seconds));
}

TEST_F(Q6FileTest, NamesComeFromTheFullPath) {
    host.writeFile(u"C:\\Setup\\bin\\Client.vpk", "x");
    ASSERT_EQ(SetCurrentDirectoryW(u"C:\\Setup"), TRUE);
    // The relative path is resolved against the current directory set above, so path() holds the
    // full path.
    file_basic file(tstring(u"bin\\Client.vpk"), 0x8000);
    ASSERT_TRUE(file.is_valid());
    EXPECT_EQ(file.path().str(), u"C:\\Setup\\bin\\Client.vpk");
    EXPECT_EQ(file.file_name().str(), u"Client.vpk");
    // For this name, title equals the file name, extension included.
    EXPECT_EQ(file.title().str(), u"Client.vpk");
    file.set_path(tstring(u"C:\\other\\name.txt"));
    EXPECT_EQ(file.file_name().str(), u"name.txt");
}

TEST_F(Q6FileTest, TimesAndDuplicate) {
    host.writeFile(u"C:\\t.bin", "x");
    file_basic file(tstring(u"C:\\t.bin"), 0x8000);
    ASSERT_TRUE(file.is_valid());
    std::int64_t written = 0;
    ASSERT_TRUE(file.last_write_time(written));
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // last_write_time gives seconds on the same scale as time(), and the result must be within 120
    // seconds of now.
    EXPECT_LE(std::llabs(now - written), 120);

    // duplicate returns a new object that the caller owns. It is valid and owned but has an empty
    // path, and it reads from the start of the file.
    std::unique_ptr<file_basic> copy(file.duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->is_valid());
    EXPECT_TRUE(copy->owned());
    EXPECT_TRUE(copy->path().empty());
    char c = 0;
    EXPECT_EQ(copy->read(&c, 1), 1u);
    EXPECT_EQ(c, 'x');
    // try_close succeeds and leaves the copy owning no handle.
    EXPECT_TRUE(copy->try_close());
    EXPECT_FALSE(copy->owned());
}

TEST_F(Q6FileTest, PathRootAndFullPath) {
    EXPECT_EQ(path_root(tstring(u"C:\\a\\b")).str(), u"C:\\");
    // The root of a UNC path is the server and share with no trailing backslash, unlike a drive
    // root.
    EXPECT_EQ(path_root(tstring(u"\\\\server\\share\\x")).str(), u"\\\\server\\share");
    EXPECT_EQ(path_root(tstring(u"relative\\x")).str(), u"");
    EXPECT_EQ(path_root(tstring()).str(), u"");

    tstring full(u"unchanged");
    ASSERT_EQ(SetCurrentDirectoryW(u"C:\\"), TRUE);
    EXPECT_TRUE(full_path(tstring(u"a\\..\\b.txt"), full));
    EXPECT_EQ(full.str(), u"C:\\b.txt");
    // A path of 303 characters makes full_path fail.
    EXPECT_FALSE(full_path(tstring(u"C:\\" + std::u16string(300, u'x')), full));
}

TEST_F(Q6FileTest, ModuleFileName) {
    vantu::win::overrideModuleFileName(u"C:\\Setup\\Install.exe");
    EXPECT_EQ(get_module_file_name(nullptr).str(), u"C:\\Setup\\Install.exe");
    // The override is reset with an empty string once the check is done.
    vantu::win::overrideModuleFileName(u"");
}

}  // namespace
}  // namespace Zorv::moru
