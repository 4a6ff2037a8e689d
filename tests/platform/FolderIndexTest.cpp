#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/WinError.h"
#include "platform/host/PathMap.h"
#include "tests/support/TestHost.h"

using vantu::host::PathMap;

namespace {

namespace fs = std::filesystem;

// Names resolved without regard to case through the kept folder listings: every change made to a folder after its
// listing was kept (by any process) is seen, and no kept listing lets a path past the confinement walk.
class FolderIndexTest : public vantu::test::HostTest {
protected:
    void SetUp() override {
        data = host.dir() + "/drives/C/Data";
        fs::create_directories(data);
        // A new name in the folder: its listing is kept from here on.
        EXPECT_EQ(resolve(u"C:\\data\\new.txt"), data + "/new.txt");
    }

    std::string resolve(std::u16string_view path) {
        std::string out;
        EXPECT_EQ(PathMap::toHost(path, out), ERROR_SUCCESS) << std::string(path.begin(), path.end());
        return out;
    }

    std::string data;
};

TEST_F(FolderIndexTest, ChangesAfterTheListingAreSeen) {
    std::ofstream(data + "/ABC.txt") << "x";
    EXPECT_EQ(resolve(u"C:\\data\\abc.TXT"), data + "/ABC.txt");

    fs::rename(data + "/ABC.txt", data + "/Other.txt");
    EXPECT_EQ(resolve(u"C:\\data\\abc.txt"), data + "/abc.txt");
    EXPECT_EQ(resolve(u"C:\\data\\OTHER.txt"), data + "/Other.txt");

    fs::remove(data + "/Other.txt");
    EXPECT_EQ(resolve(u"C:\\data\\OTHER.txt"), data + "/OTHER.txt");

    fs::create_directories(host.dir() + "/drives/C/Elsewhere");
    std::ofstream(host.dir() + "/drives/C/Elsewhere/Moved.BIN") << "m";
    fs::rename(host.dir() + "/drives/C/Elsewhere/Moved.BIN", data + "/Moved.BIN");
    EXPECT_EQ(resolve(u"C:\\data\\moved.bin"), data + "/Moved.BIN");
    EXPECT_EQ(resolve(u"C:\\elsewhere\\moved.bin"), host.dir() + "/drives/C/Elsewhere/moved.bin");

    // The folder removed and made anew under the same path: the new one's names only.
    fs::remove_all(data);
    fs::create_directories(data);
    std::ofstream(data + "/Fresh.txt") << "f";
    EXPECT_EQ(resolve(u"C:\\data\\FRESH.TXT"), data + "/Fresh.txt");
    EXPECT_EQ(resolve(u"C:\\data\\moved.bin"), data + "/moved.bin");

    // The folder renamed away and another put in its place.
    fs::rename(data, host.dir() + "/drives/C/Old");
    fs::create_directories(data);
    std::ofstream(data + "/Second.txt") << "s";
    EXPECT_EQ(resolve(u"C:\\data\\fresh.txt"), data + "/fresh.txt");
    EXPECT_EQ(resolve(u"C:\\data\\SECOND.txt"), data + "/Second.txt");
    EXPECT_EQ(resolve(u"C:\\old\\FRESH.txt"), host.dir() + "/drives/C/Old/Fresh.txt");
}

TEST_F(FolderIndexTest, LinksPlantedAfterTheListingAreStillRefused) {
    const std::string outside = host.dir() + "-outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/Secret.txt") << "outside";
    fs::create_directories(data + "/Sub");
    EXPECT_EQ(resolve(u"C:\\data\\sub\\x.txt"), data + "/Sub/x.txt");

    // A folder of the kept listing replaced by a link leading out.
    fs::remove_all(data + "/Sub");
    fs::create_directory_symlink(outside, data + "/sub");
    std::string out;
    EXPECT_EQ(PathMap::toHost(u"C:\\data\\SUB\\secret.txt", out), ERROR_ACCESS_DENIED);
    EXPECT_EQ(PathMap::toHost(u"C:\\data\\SUB\\new.txt", out), ERROR_ACCESS_DENIED);

    // The listed folder itself replaced by a link leading out.
    fs::remove_all(data);
    fs::create_directory_symlink(outside, data);
    EXPECT_EQ(PathMap::toHost(u"C:\\data\\SECRET.TXT", out), ERROR_ACCESS_DENIED);
    EXPECT_EQ(PathMap::toHost(u"C:\\data\\new.txt", out), ERROR_ACCESS_DENIED);

    // A link inside the drives still works, and its target's names are found.
    fs::remove(data);
    fs::create_directories(host.dir() + "/drives/C/Real");
    std::ofstream(host.dir() + "/drives/C/Real/Inside.txt") << "i";
    fs::create_directory_symlink(host.dir() + "/drives/C/Real", data);
    EXPECT_EQ(resolve(u"C:\\data\\INSIDE.TXT"), data + "/Inside.txt");
    fs::remove_all(outside);
}

TEST_F(FolderIndexTest, AForkedChildDoesNotTakeTheParentsChanges) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::ofstream(data + "/Child.txt") << "c";
        std::string out;
        PathMap::toHost(u"C:\\data\\other.txt", out);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(resolve(u"C:\\data\\CHILD.TXT"), data + "/Child.txt");
}

}  // namespace
