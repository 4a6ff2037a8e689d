#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/proc/HostProcesses.h"
#include "platform/proc/NativePrograms.h"
#include "platform/proc/TableFile.h"
#include "tests/support/TemporaryFolder.h"

namespace fs = std::filesystem;
using namespace vantu::proc;

namespace {

class NativeProgramsTest : public ::testing::Test {
public:
    void SetUp() override {
        std::string tmpl = vantu::test::TemporaryFolder::base() + "/vantu-native-XXXXXX";
        root_ = ::mkdtemp(tmpl.data());
        fs::create_directories(root_ / "drives" / "C");
        std::ofstream(root_ / "settings.ini") << "";
        NativePrograms::forgetRemembered();
    }
    void TearDown() override {
        NativePrograms::forgetRemembered();
        fs::remove_all(root_);
    }
    fs::path write(const std::string& name, const std::string& body) {
        fs::path p = root_ / "drives" / "C" / name;
        std::ofstream(p, std::ios::binary | std::ios::trunc) << "#!/bin/sh\n" << body << "\n";
        return p;
    }
    // A file's times are remembered only once the clock has passed its last change.
    static void letTheClockPass() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
    // Digests computed by reading a whole file while `run` ran.
    static uint64_t readsDuring(const std::function<void()>& run) {
        const uint64_t before = NativePrograms::digestsComputed();
        run();
        return NativePrograms::digestsComputed() - before;
    }

    fs::path root_;
};

// The digests are the standard SHA-256 of the whole content, also across the reads of a large file.
TEST_F(NativeProgramsTest, ADigestIsTheSha256OfTheWholeContent) {
    const struct {
        std::string content;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        const fs::path file = root_ / "content.bin";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(NativePrograms::hashOf(file), c.digest) << c.content.size() << " bytes";
        EXPECT_EQ(NativePrograms(root_).digestOf(file), c.digest) << c.content.size() << " bytes";
        fs::remove(file);
        NativePrograms::forgetRemembered();
    }
}

TEST_F(NativeProgramsTest, AnUnchangedProgramIsReadOnceAndAChangedOneAgain) {
    struct Change {
        const char* what;
        std::function<void(const fs::path&, NativeProgramsTest&)> make;
        bool allowedAfter;
    };
    const Change changes[] = {
        // Same size, its modification time set back: only the change time tells.
        {"content rewritten in place",
         [](const fs::path& p, NativeProgramsTest&) {
             struct stat st {};
             ASSERT_EQ(::stat(p.c_str(), &st), 0);
             std::ofstream(p, std::ios::binary | std::ios::in | std::ios::out) << "#!/bin/sh\nexit 7";
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
             struct stat now {};
             ASSERT_EQ(::stat(p.c_str(), &now), 0);
             ASSERT_EQ(now.st_size, st.st_size);
         },
         false},
        {"another file renamed over it",
         [](const fs::path& p, NativeProgramsTest& t) { fs::rename(t.write("other.exe", "exit 7"), p); }, false},
        {"its mode changed", [](const fs::path& p, NativeProgramsTest&) { ::chmod(p.c_str(), 0700); }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const fs::path program = write("program.exe", "exit 0");
        NativePrograms native(root_);
        ASSERT_TRUE(native.add(program));
        letTheClockPass();
        // Read here unless the listing already could remember it.
        EXPECT_LE(readsDuring([&] { EXPECT_TRUE(native.allows(program)); }), 1u);
        EXPECT_EQ(readsDuring([&] {
                      for (int i = 0; i < 3; ++i) EXPECT_TRUE(native.allows(program));
                  }),
                  0u);

        change.make(program, *this);
        EXPECT_EQ(readsDuring([&] { EXPECT_EQ(native.allows(program), change.allowedAfter); }), 1u);
        fs::remove(program);
    }
}

TEST_F(NativeProgramsTest, TheSessionsProcessesShareWhatTheyReadAndNoPlantedRowVouchesForAFile) {
    const fs::path program = write("program.exe", "exit 0");
    const fs::path foreign = write("foreign.exe", "exit 9");
    NativePrograms native(root_);
    ASSERT_TRUE(native.add(program));
    letTheClockPass();
    ASSERT_TRUE(native.allows(program));

    // Another process of the session finds the digest in the shared file.
    NativePrograms::forgetRemembered();
    EXPECT_EQ(readsDuring([&] { EXPECT_TRUE(native.allows(program)); }), 0u);

    // Rows that name the foreign file with the listed digest: its own signature copied, none, one of zeros.
    const TableFile cache(root_, "", "native.cache");
    const auto rows = cache.read();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 7u);
    struct stat st {};
    ASSERT_EQ(::stat(foreign.c_str(), &st), 0);
    auto ns = [](const timespec& t) { return std::to_string(int64_t(t.tv_sec) * 1000000000 + t.tv_nsec); };
    const TableFile::Row planted{std::to_string(st.st_dev),
                                 std::to_string(st.st_ino),
                                 std::to_string(st.st_size),
                                 ns(st.st_ctim),
                                 ns(st.st_mtim),
                                 rows[0][5]};
    for (const std::string& signature : {rows[0][6], std::string(), std::string(64, '0')}) {
        TableFile::Row row = planted;
        if (!signature.empty()) row.push_back(signature);
        ASSERT_TRUE(cache.append(row));
    }
    NativePrograms::forgetRemembered();
    EXPECT_FALSE(native.allows(foreign));
    // A damaged file is no more than a missing one.
    std::ofstream(cache.path(), std::ios::app) << "1\t2\t\\\n\t\t\tx\n";
    NativePrograms::forgetRemembered();
    EXPECT_TRUE(native.allows(program));
    EXPECT_FALSE(native.allows(foreign));
}

// The shared file is read only up to the size this session ever writes it: a larger one (planted, say) costs no
// more than a missing one, and one holding a row of another form is ignored the same way; either is started over
// with the next row shared.
TEST_F(NativeProgramsTest, ALargeOrDamagedSharedFileIsIgnoredAndStartedOver) {
    const fs::path program = write("program.exe", "exit 0");
    NativePrograms native(root_);
    ASSERT_TRUE(native.add(program));
    letTheClockPass();
    const TableFile cache(root_, "", "native.cache");
    const std::string row = "1\t2\t3\t4\t5\t" + std::string(64, 'a') + "\t" + std::string(64, 'b') + "\n";
    const struct {
        const char* name;
        std::string planted;
    } cases[] = {
        {"larger than any the session writes",
         [&] {
             std::string text;
             while (text.size() <= 300 * 1024) text += row;
             return text;
         }()},
        {"a row with a field that is no number",
         row + "1\t2\tx\t4\t5\t" + std::string(64, 'a') + "\t" + std::string(64, 'b') + "\n"},
        {"a row of too few fields", row + "1\t2\t3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(cache.path(), std::ios::binary | std::ios::trunc) << c.planted;
        NativePrograms::forgetRemembered();
        EXPECT_EQ(readsDuring([&] { EXPECT_TRUE(native.allows(program)); }), 1u);
        // Started over with this process's row alone, which the next process of the session finds.
        const auto rows = cache.read();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].size(), 7u);
        NativePrograms::forgetRemembered();
        EXPECT_EQ(readsDuring([&] { EXPECT_TRUE(native.allows(program)); }), 0u);
    }
}

// A start runs a sealed copy of the program's bytes: the copy refuses every change, and a later start reuses it only
// for a file whose bytes equal it (wherever that file lies); other bytes are copied and hashed anew.
TEST_F(NativeProgramsTest, ASealedCopyHoldsTheBytesHashedAndIsReusedOnlyForEqualBytes) {
    const fs::path program = write("program.exe", "exit 0");
    const fs::path copy = root_ / "drives" / "C" / "copy.exe";
    fs::copy_file(program, copy);
    const fs::path other = write("other.exe", "exit 1");
    NativePrograms native(root_);
    ASSERT_TRUE(native.add(program));
    const auto sealedOf = [&](const fs::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        auto sealed = native.sealedCopyOf(fd);
        ::close(fd);
        return sealed;
    };
    std::shared_ptr<const SealedProgram> first;
    EXPECT_EQ(readsDuring([&] { first = sealedOf(program); }), 1u);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->digest(), NativePrograms::hashOf(program));
    // Reused for the same bytes, under the same name or another, without a digest.
    EXPECT_EQ(readsDuring([&] { EXPECT_EQ(sealedOf(program), first); }), 0u);
    EXPECT_EQ(readsDuring([&] { EXPECT_EQ(sealedOf(copy), first); }), 0u);
    // Bytes nobody listed are hashed and refused; so is the listed file once changed in place.
    EXPECT_EQ(readsDuring([&] { EXPECT_EQ(sealedOf(other), nullptr); }), 1u);
    {
        std::fstream f(program, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(-2, std::ios::end);
        f << '9';
    }
    EXPECT_EQ(readsDuring([&] { EXPECT_EQ(sealedOf(program), nullptr); }), 1u);
    // The copy keeps the bytes hashed: it can be neither written, nor truncated, nor grown.
    const int fd = first->fd();
    EXPECT_EQ(::pwrite(fd, "x", 1, 0), -1);
    EXPECT_EQ(::ftruncate(fd, 1), -1);
    EXPECT_EQ(::ftruncate(fd, 1 << 20), -1);
    EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, 0), -1);
    EXPECT_EQ(NativePrograms::hashOf(fd), first->digest());
}

TEST_F(NativeProgramsTest, AStartedProgramCarriesTheSessionsKeyWhateverTheStarterInherited) {
    const fs::path out = root_ / "key.txt";
    const fs::path program = write("program.exe", "printf %s \"$VANTU_NATIVE_KEY\" > '" + out.string() + "'");
    ASSERT_TRUE(NativePrograms(root_).add(program));
    const char* inherited = std::getenv("VANTU_NATIVE_KEY");
    const std::string saved = inherited ? inherited : "";
    ::setenv("VANTU_NATIVE_KEY", std::string(64, 'f').c_str(), 1);
    int pid = 0;
    const uint32_t started = HostProcesses(root_).spawn({program, "C:\\program.exe", {"x"}, {}, {}, false, {}}, pid);
    if (inherited)
        ::setenv("VANTU_NATIVE_KEY", saved.c_str(), 1);
    else
        ::unsetenv("VANTU_NATIVE_KEY");
    ASSERT_EQ(started, 0u);
    ::waitpid(pid, nullptr, 0);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    EXPECT_EQ("VANTU_NATIVE_KEY=" + text.str(), NativePrograms::sessionEnvironment());
}

}  // namespace
