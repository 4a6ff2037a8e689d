#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/base/WinError.h"
#include "platform/host/HostSettings.h"
#include "platform/host/PathMap.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"
#include "tests/support/ChildProcess.h"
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

// Opens for writing (CREATE_ALWAYS, else the disposition given) and writes the text; the last error when refused.
DWORD write(const char16_t* path, std::string_view text, DWORD disposition = CREATE_ALWAYS) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD done = 0;
    const bool written = WriteFile(file, text.data(), DWORD(text.size()), &done, nullptr);
    CloseHandle(file);
    return written && done == text.size() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file made in a kept folder needs no walk of its path when the listing settles its name: the listing must still
// see every name made behind its back, and the confined create must still refuse every link leading out.
TEST_F(FolderIndexTest, CreatesInAKeptFolderSeeOtherProcessesNames) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::ofstream(data + "/Report.TXT") << "old";
        // A deny fault added at the same time: the same read of the events tells both.
        vantu::host::HostSettings::update(
            [](vantu::host::HostSettings& s) { s.add("faults", "path_deny", "C:\\Data\\Denied.txt"); });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    // The other process's name, in another case, is the file written: no second file beside it.
    EXPECT_EQ(write(u"C:\\Data\\report.txt", "new"), ERROR_SUCCESS);
    EXPECT_EQ(contentOf(data + "/Report.TXT"), "new");
    EXPECT_FALSE(fs::exists(data + "/report.txt"));
    EXPECT_EQ(write(u"C:\\Data\\REPORT.txt", "x", CREATE_NEW), ERROR_FILE_EXISTS);
    EXPECT_EQ(write(u"C:\\Data\\denied.TXT", "d"), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(data + "/denied.TXT"));

    // Made and removed by this process behind the file calls: seen too.
    std::ofstream(data + "/Made.txt") << "m";
    EXPECT_EQ(write(u"C:\\Data\\MADE.TXT", "again"), ERROR_SUCCESS);
    EXPECT_EQ(contentOf(data + "/Made.txt"), "again");
    fs::remove(data + "/Made.txt");
    EXPECT_EQ(write(u"C:\\Data\\MADE.TXT", "fresh"), ERROR_SUCCESS);
    EXPECT_EQ(contentOf(data + "/MADE.TXT"), "fresh");
}

// A run of creates in one folder, as an extraction makes, keeps the folder's listing current from its own changes:
// a name another process makes between two of them, in another case or with letters beyond ASCII, and a deny fault
// it adds, are still seen by the very next create.
TEST_F(FolderIndexTest, ARunOfCreatesSeesWhatAnotherProcessMadeBetweenTwo) {
    vantu::test::ChildProcess other([&](vantu::test::ChildChannel& channel) {
        if (channel.receive(10000) != "make") return 1;
        std::ofstream(data + "/FILE3.DAT") << "other";
        std::ofstream(data + "/ÜBER.DAT") << "other";
        vantu::host::HostSettings::update(
            [](vantu::host::HostSettings& s) { s.add("faults", "path_deny", "C:\\Data\\File5.dat"); });
        channel.send("made");
        return 0;
    });
    for (const char16_t* name : {u"C:\\Data\\File1.dat", u"C:\\Data\\File2.dat"})
        EXPECT_EQ(write(name, "run"), ERROR_SUCCESS);
    other.send("make");
    ASSERT_EQ(other.receive(), "made");

    EXPECT_EQ(write(u"C:\\Data\\File3.dat", "run"), ERROR_SUCCESS);
    EXPECT_EQ(write(u"C:\\Data\\über.dat", "run"), ERROR_SUCCESS);
    EXPECT_EQ(write(u"C:\\Data\\File4.dat", "run"), ERROR_SUCCESS);
    EXPECT_EQ(write(u"C:\\Data\\File5.dat", "run"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(contentOf(data + "/FILE3.DAT"), "run");
    EXPECT_EQ(contentOf(data + "/ÜBER.DAT"), "run");
    EXPECT_FALSE(fs::exists(data + "/File3.dat"));
    EXPECT_FALSE(fs::exists(data + "/über.dat"));
    EXPECT_FALSE(fs::exists(data + "/File5.dat"));
    EXPECT_EQ(other.wait(), 0);
}

TEST_F(FolderIndexTest, CreatesInAKeptFolderNeverFollowALinkOut) {
    const std::string outside = host.dir() + "-outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/target.txt") << "outside";

    // A name planted as a link leading out, after the listing was kept, in either case.
    fs::create_symlink(outside + "/target.txt", data + "/Leak.txt");
    EXPECT_EQ(write(u"C:\\Data\\Leak.txt", "x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(write(u"C:\\Data\\LEAK.TXT", "x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(contentOf(outside + "/target.txt"), "outside");

    // A kept folder moved out of the host and reached again through a link: its listing is still kept (and has no
    // such name), but the folder now lies outside.
    fs::create_directories(data + "/Sub/Deep");
    EXPECT_EQ(write(u"C:\\Data\\Sub\\Deep\\first.txt", "1"), ERROR_SUCCESS);
    EXPECT_EQ(write(u"C:\\Data\\Sub\\Deep\\second.txt", "2"), ERROR_SUCCESS);
    fs::rename(data + "/Sub", outside + "/Sub");
    fs::create_directory_symlink(outside + "/Sub", data + "/Sub");
    EXPECT_EQ(write(u"C:\\Data\\Sub\\Deep\\third.txt", "3"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(write(u"C:\\Data\\Sub\\Deep\\first.txt", "1"), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(outside + "/Sub/Deep/third.txt"));
    EXPECT_EQ(contentOf(outside + "/Sub/Deep/first.txt"), "1");

    // A link that stays inside the drives still leads to its target.
    fs::create_directories(host.dir() + "/drives/C/Real");
    EXPECT_EQ(write(u"C:\\Real\\one.txt", "1"), ERROR_SUCCESS);
    fs::create_directory_symlink(host.dir() + "/drives/C/Real", data + "/In");
    EXPECT_EQ(write(u"C:\\Data\\In\\two.txt", "2"), ERROR_SUCCESS);
    EXPECT_EQ(contentOf(host.dir() + "/drives/C/Real/two.txt"), "2");
    fs::remove_all(outside);
}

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

// A kept listing of many names, thinned out behind its back: every name left is found in any case, every name
// removed is gone, and of two names alike but for case the one left answers.
TEST_F(FolderIndexTest, AKeptListingOfManyNamesFollowsRemovals) {
    constexpr int kNames = 300;
    for (int i = 0; i < kNames; ++i) std::ofstream(data + "/Name" + std::to_string(i) + ".txt") << i;
    std::ofstream(data + "/Twin.txt") << "a";
    std::ofstream(data + "/TWIN.TXT") << "b";
    std::ofstream(data + "/Ölfass.txt") << "c";
    for (int i = 0; i < kNames; i += 3) fs::remove(data + "/Name" + std::to_string(i) + ".txt");
    fs::remove(data + "/Twin.txt");
    for (int i = 0; i < kNames; ++i) {
        const std::string name = "NAME" + std::to_string(i) + ".TXT";
        const std::string kept = i % 3 == 0 ? name : "Name" + std::to_string(i) + ".txt";
        EXPECT_EQ(resolve(u"C:\\data\\" + std::u16string(name.begin(), name.end())), data + "/" + kept);
    }
    EXPECT_EQ(resolve(u"C:\\data\\twin.txt"), data + "/TWIN.TXT");
    EXPECT_EQ(resolve(u"C:\\data\\ÖLFASS.TXT"), data + "/Ölfass.txt");
    fs::remove(data + "/Ölfass.txt");
    EXPECT_EQ(resolve(u"C:\\data\\ölfass.txt"), data + "/ölfass.txt");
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

// Files made one after another in a folder spare the look-up of its path. Every way of putting another folder at
// that path is still seen by the next call: the name written is then the one in the folder now there.
TEST_F(FolderIndexTest, AFolderPutInPlaceAfterRepeatedCreatesIsSeen) {
    const std::string a = data + "/A", b = a + "/B";
    // A folder held open is not dropped when another is renamed over it: nothing tells of its end but the rename.
    int held = -1;
    auto makeFresh = [](const std::string& at) {
        fs::create_directories(at);
        std::ofstream(at + "/Kept.TXT") << "kept";
    };
    struct Case {
        const char* what;
        std::function<void()> replace;
    };
    const Case cases[] = {
        {"a folder above it renamed away and made anew",
         [&] {
             fs::rename(a, data + "/Away");
             makeFresh(b);
         }},
        {"the folder renamed away and made anew",
         [&] {
             fs::rename(b, data + "/Away");
             makeFresh(b);
         }},
        {"the folder removed and made anew",
         [&] {
             fs::remove_all(b);
             makeFresh(b);
         }},
        {"the folder emptied and another renamed over it",
         [&] {
             for (const auto& entry : fs::directory_iterator(b)) fs::remove(entry.path());
             makeFresh(data + "/New");
             fs::rename(data + "/New", b);
         }},
        {"the folder emptied and another renamed over it while something holds it open",
         [&] {
             for (const auto& entry : fs::directory_iterator(b)) fs::remove(entry.path());
             held = ::open(b.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
             makeFresh(data + "/New");
             fs::rename(data + "/New", b);
         }},
        {"the folder renamed away by another process and made anew",
         [&] {
             const pid_t pid = ::fork();
             if (pid == 0) {
                 fs::rename(b, data + "/Away");
                 makeFresh(b);
                 ::_exit(0);
             }
             int status = 0;
             ::waitpid(pid, &status, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(a);
        fs::remove_all(data + "/Away");
        fs::create_directories(b);
        for (const char16_t* name : {u"C:\\Data\\A\\B\\1.txt", u"C:\\Data\\A\\B\\2.txt", u"C:\\Data\\A\\B\\3.txt"})
            EXPECT_EQ(write(name, "n"), ERROR_SUCCESS);
        c.replace();
        EXPECT_EQ(write(u"C:\\Data\\A\\B\\kept.txt", "new"), ERROR_SUCCESS);
        EXPECT_EQ(contentOf(b + "/Kept.TXT"), "new");
        EXPECT_FALSE(fs::exists(b + "/kept.txt"));
        EXPECT_FALSE(fs::exists(data + "/Away/B/kept.txt"));
        EXPECT_FALSE(fs::exists(data + "/Away/kept.txt"));
        if (held >= 0) ::close(held);
        held = -1;
    }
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
