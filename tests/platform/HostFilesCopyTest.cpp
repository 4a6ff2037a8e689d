// copyFully, the one copy loop of the stand-in: the shell's file copy and the installer's move across file
// systems both hand it the descriptors they opened under their own confinement rules.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/host/HostFiles.h"

namespace {

namespace fs = std::filesystem;

class HostFilesCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vantu-copy-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string read(const std::string& name) const {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir;
};

TEST_F(HostFilesCopyTest, CopiesEverythingLeftToReadThroughShortReadsBeyondOneBuffer) {
    // A pipe hands the bytes over in uneven pieces, several buffers' worth in all.
    std::string bytes(300000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 251);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::thread writer([&] {
        for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 % 70001 + 1)
            vantu::host::writeFully(pipeFds[1], std::string_view(bytes).substr(at, piece));
        ::close(pipeFds[1]);
    });
    const int out = ::open((dir + "/copy").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    const bool ok = vantu::host::copyFully(pipeFds[0], out);
    writer.join();
    ::close(pipeFds[0]);
    ::close(out);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read("copy"), bytes);

    // From where the source stands: what was read before is not copied.
    std::ofstream(dir + "/source", std::ios::binary) << "skipped|kept";
    const int in = ::open((dir + "/source").c_str(), O_RDONLY);
    const int tail = ::open((dir + "/tail").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(::lseek(in, 8, SEEK_SET), 8);
    EXPECT_TRUE(vantu::host::copyFully(in, tail));
    ::close(in);
    ::close(tail);
    EXPECT_EQ(read("tail"), "kept");
}

TEST_F(HostFilesCopyTest, AnErrorOfEitherEndFailsTheCopy) {
    std::ofstream(dir + "/source", std::ios::binary) << std::string(100000, 'x');
    std::ofstream(dir + "/empty", std::ios::binary);
    struct Case {
        const char* what;
        const char* from;
        int fromFlags;
        const char* to;
        int toFlags;
        bool ok;
    };
    const Case cases[] = {
        {"an empty source", "empty", O_RDONLY, "copy", O_WRONLY | O_CREAT | O_TRUNC, true},
        {"a source not open for reading", "source", O_WRONLY, "copy", O_WRONLY | O_CREAT | O_TRUNC, false},
        {"a destination not open for writing", "source", O_RDONLY, "empty", O_RDONLY, false},
        {"a source that is a folder", ".", O_RDONLY | O_DIRECTORY, "copy", O_WRONLY | O_CREAT | O_TRUNC, false},
    };
    for (const Case& c : cases) {
        const int in = ::open((dir + "/" + c.from).c_str(), c.fromFlags);
        const int out = ::open((dir + "/" + c.to).c_str(), c.toFlags, 0644);
        ASSERT_GE(in, 0) << c.what;
        ASSERT_GE(out, 0) << c.what;
        EXPECT_EQ(vantu::host::copyFully(in, out), c.ok) << c.what;
        ::close(in);
        ::close(out);
    }
    // A destination that fills up: /dev/full answers every write with ENOSPC.
    const int in = ::open((dir + "/source").c_str(), O_RDONLY);
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_FALSE(vantu::host::copyFully(in, full));
    ::close(in);
    ::close(full);
}

}  // namespace
