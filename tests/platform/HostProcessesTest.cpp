/*
 * Drives the host's process starter and its record stores against the real Linux process table.
 * The fixture makes a throwaway host root holding drives/C and an empty settings.ini. Scripts are
 * written under drives/C and listed through NativePrograms before spawn will run them. spawn
 * answers 0 with the pid filled in, or a Win32 error code with the pid set to 0. Records are told
 * apart by pid and start time, and by the mark HostProcesses puts in a program's environment.
 * TearDown terminates what is still running and reaps the kept children before removing the root.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "platform/proc/HostProcesses.h"
#include "platform/proc/NativePrograms.h"
#include "platform/proc/ProcessJournal.h"
#include "platform/proc/RuleStores.h"
#include "platform/proc/ServiceStore.h"
#include "platform/proc/TableFile.h"
#include "platform/proc/TerminalChannel.h"
#include "tests/support/DiskLimit.h"
#include "tests/support/OutsideProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace fs = std::filesystem;
using namespace vantu::proc;

namespace {

class HostProcessesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = vantu::test::TemporaryFolder::base() + "/vantu-proc-XXXXXX";
        // mkdtemp fills the X's in tmpl's own buffer, so the template has to be a writable string.
        root_ = ::mkdtemp(tmpl.data());
        fs::create_directories(root_ / "drives" / "C");
        // An empty settings.ini is enough for the folder to count as a host; the journal test
        // shows a folder without it is refused.
        std::ofstream(root_ / "settings.ini") << "";
    }
    // Records are terminated before the waitpid loop so no waited child is still sleeping;
    // children already reaped were dropped from children_ by reap.
    void TearDown() override {
        HostProcesses procs(root_);
        for (auto& r : procs.running()) procs.terminate(r, 1);
        for (int pid : children_) ::waitpid(pid, nullptr, 0);
        fs::remove_all(root_);
    }
    // The script gets a shell shebang and is listed as a native program; unlisted files are
    // refused with 193, as the refusal test shows.
    fs::path script(const std::string& name, const std::string& body) {
        fs::path p = root_ / "drives" / "C" / name;
        { std::ofstream(p) << "#!/bin/sh\n" << body << "\n"; }
        // Listed as one of the host's own programs, as the host's maker lists them.
        EXPECT_TRUE(NativePrograms(root_).add(p));
        return p;
    }
    // Dropping the pid from children_ keeps TearDown from waiting on it a second time. A child
    // ended by a signal yields -1.
    int reap(int pid) {
        int st = 0;
        ::waitpid(pid, &st, 0);
        std::erase(children_, pid);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    fs::path root_;
    // Pids spawned directly by this process and not yet reaped.
    std::vector<int> children_;
};

TEST_F(HostProcessesTest, StartsFindsAndTerminatesOnlyItsOwnRecords) {
    HostProcesses procs(root_);
    SpawnRequest req{
        script("Y4ProblemReporter.exe", "exec sleep 30"), "C:\\Y4ProblemReporter.exe", {"x"}, {}, {}, false, {}};
    int pid = 0;
    // 0 is success, and the pid filled in is the one running() then lists.
    ASSERT_EQ(procs.spawn(req, pid), 0u);
    children_.push_back(pid);
    auto running = procs.running();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].image, "C:\\Y4ProblemReporter.exe");
    EXPECT_EQ(running[0].pid, pid);

    // A record whose start time does not match (a reused pid) is neither seen nor signalled.
    ProcessRecord stranger = running[0];
    stranger.startTime += 1;
    // The stranger differs only by its start time, which is enough for terminate to refuse it and
    // send no signal 9.
    EXPECT_FALSE(procs.terminate(stranger, 9));

    EXPECT_TRUE(procs.terminate(running[0], 259));
    reap(pid);
    // The code given to terminate, 259, is what exitCodeOf later reports for the same pid and
    // start time.
    EXPECT_EQ(procs.exitCodeOf(pid, running[0].startTime), 259u);
    EXPECT_TRUE(procs.running().empty());
}

TEST_F(HostProcessesTest, AProcessOutsideTheHostIsNeverSeenNorSignalled) {
    // A sleep started outside the host (no host mark in its environment), and records planted for it.
    vantu::test::OutsideProcess outside;
    ASSERT_TRUE(outside.started());
    const pid_t outsider = outside.pid();
    const uint64_t start = outside.startTime();
    fs::create_directories(root_ / "processes");
    // The planted record file is named pid-starttime, with the image and a 1 as its one row.
    TableFile(root_, "processes", std::to_string(outsider) + "-" + std::to_string(start))
        .write({{"C:\\Windows\\System32\\svchost.exe", "1"}});

    HostProcesses procs(root_);
    ProcessRecord planted{outsider, start, 1, "C:\\Windows\\System32\\svchost.exe"};
    EXPECT_TRUE(procs.running().empty());
    EXPECT_FALSE(procs.find(outsider));
    EXPECT_FALSE(procs.isAlive(planted));
    EXPECT_FALSE(procs.terminate(planted, 1));
    // Signal 0 only checks that the process exists; the outsider must still be alive after
    // terminate refused it.
    EXPECT_EQ(::kill(outsider, 0), 0) << "the outside process was signalled";
    // startTimeOf reads the real start time whether or not the process carries the mark, so it
    // matches the planted record.
    EXPECT_EQ(HostProcesses::startTimeOf(outsider), start);

    // The host's own process carries the mark and is found.
    int pid = 0;
    ASSERT_EQ(procs.spawn({script("own.exe", "exec sleep 30"), "C:\\own.exe", {"x"}, {}, {}, false, {}}, pid), 0u);
    children_.push_back(pid);
    ASSERT_EQ(procs.running().size(), 1u);
    EXPECT_EQ(procs.running()[0].pid, pid);
}

TEST_F(HostProcessesTest, NativeFilesOtherThanTheHostsOwnProgramsAreRefused) {
    HostProcesses procs(root_);
    fs::path elf = root_ / "drives" / "C" / "package.exe";
    // /bin/true is a native executable; the script beside it would leave root_/ran behind if it
    // ever ran.
    fs::copy_file("/bin/true", elf);
    fs::path shell = root_ / "drives" / "C" / "package.cmd.exe";
    std::ofstream(shell) << "#!/bin/sh\ntouch " << (root_ / "ran").string() << "\n";
    for (const auto& file : {elf, shell}) {
        int pid = -1;
        // pid starts at -1, so this also shows that a refused start writes 0 into it.
        EXPECT_EQ(procs.spawn({file, "C:\\package.exe", {"x"}, {}, {}, false, {}}, pid), 193u) << file;
        EXPECT_EQ(pid, 0);
    }
    EXPECT_FALSE(fs::exists(root_ / "ran"));
    // A copy of a listed program runs wherever it lies.
    ASSERT_TRUE(NativePrograms(root_).add(elf));
    fs::create_directories(root_ / "drives" / "C" / "elsewhere");
    // The copy has another name and folder but the same bytes as the listed file; /bin/true exits
    // 0.
    fs::copy_file(elf, root_ / "drives" / "C" / "elsewhere" / "copy.exe");
    int pid = 0;
    ASSERT_EQ(
        procs.spawn(
            {root_ / "drives" / "C" / "elsewhere" / "copy.exe", "C:\\elsewhere\\copy.exe", {"x"}, {}, {}, false, {}},
            pid),
        0u);
    children_.push_back(pid);
    EXPECT_EQ(reap(pid), 0);
}

// A recognised program's file changed in ways that move none of its times (stores through a writable shared mapping
// whose pages were dirtied before the recognition, the mapping gone before the start) or in ways that do: whenever
// the change comes, a start answers 193 or runs the bytes that were recognised, never the new ones.
TEST_F(HostProcessesTest, OnlyTheBytesThatWereRecognisedEverRun) {
    HostProcesses procs(root_);
    // The program waits for go to exist, then writes the word it holds into out; when go is
    // already present the run ends at once.
    const fs::path out = root_ / "out.txt", go = root_ / "go";
    // The shell reads a script as it runs it: the padding puts the word it writes beyond its first read.
    const std::string body = "while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done\n" + std::string(20000, '#') +
                             "\necho original > '" + out.string() + "'";
    size_t wordAt = 0;  // where the program's file holds the word
    // Maps the first size bytes shared and writable. The descriptor can be closed at once because
    // the mapping keeps its own hold on the file. MAP_FAILED comes back when open fails too.
    const auto map = [](const fs::path& file, size_t size) {
        const int fd = ::open(file.c_str(), O_RDWR);
        void* mapping = fd < 0 ? MAP_FAILED : ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (fd >= 0) ::close(fd);
        return static_cast<unsigned char*>(mapping);
    };
    // "modified" and "original" are both 8 bytes, so the write swaps the word without changing the
    // file's size.
    const auto writeInPlace = [&](const fs::path& f) {
        const int fd = ::open(f.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "modified", 8, static_cast<off_t>(wordAt)), 8);
        ::close(fd);
    };
    enum class When { BetweenStarts, WhileStarting, WhileRunning };
    // The WhileStarting case has no change of its own: the writer thread below does the changing.
    struct Case {
        const char* name;
        When when;
        // mapping: the file mapped shared and writable, dirtied before the recognition; unmapped after the change.
        std::function<void(const fs::path&, unsigned char* mapping)> change;
    } cases[] = {
        {"stores through a shared mapping dirtied before the recognition", When::BetweenStarts,
         [&](const fs::path&, unsigned char* m) { std::memcpy(m + wordAt, "modified", 8); }},
        {"stores between the digest and the start", When::WhileStarting, {}},
        {"times set back after a write", When::BetweenStarts,
         [&](const fs::path& f, unsigned char*) {
             struct stat st {};
             ASSERT_EQ(::stat(f.c_str(), &st), 0);
             writeInPlace(f);
             // utimensat puts back the access and modification times read before the write; the
             // change time still moves, since it cannot be set.
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
         }},
        {"the same inode written in place", When::BetweenStarts,
         [&](const fs::path& f, unsigned char*) { writeInPlace(f); }},
        {"a write while it runs", When::WhileRunning, [&](const fs::path& f, unsigned char*) { writeInPlace(f); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file per case, so no recognition from an earlier case carries over.
        const fs::path file = script("changed" + std::to_string(++n) + ".exe", body);
        const size_t size = fs::file_size(file);
        {
            std::string text;
            // Reading up to '\0' takes the whole script as one string; rfind finds the last
            // "original", the one in the echo line.
            std::getline(std::ifstream(file), text, '\0');
            wordAt = text.rfind("original");
        }
        // Runs the file; false when the start answered 193.
        const auto start = [&](const std::function<void()>& whileRunning) {
            // out is removed first so a word left by an earlier run can't pass for this one.
            fs::remove(out);
            int pid = 0;
            const uint32_t error = procs.spawn({file, "C:\\changed.exe", {"x"}, {}, {}, false, {}}, pid);
            // whileRunning runs after spawn returned but before go exists, so a started program is
            // still waiting in its loop.
            if (whileRunning) whileRunning();
            std::ofstream{go};
            EXPECT_TRUE(error == 0 || error == 193) << error;
            // 193 is an allowed answer; only a run that did happen must have written the
            // recognised word.
            if (error != 0) return false;
            children_.push_back(pid);
            EXPECT_EQ(reap(pid), 0);
            std::string word;
            std::ifstream(out) >> word;
            EXPECT_EQ(word, "original");
            return true;
        };
        // The file's times are remembered only once the clock has passed them.
        const auto letTheClockPass = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
        // go exists for the first run, so the recognising start ends without waiting.
        std::ofstream{go};
        letTheClockPass();
        // The recognition: the file as listed runs.
        ASSERT_TRUE(start({}));
        // Dirtied now, so that later stores through the mapping move no time, and recognised again as it is.
        unsigned char* mapping = map(file, size);
        ASSERT_NE(mapping, MAP_FAILED);
        // volatile keeps the store of a byte onto itself from being dropped, so the page really is
        // written through the mapping.
        volatile unsigned char* word = mapping + wordAt;
        *word = *word;
        letTheClockPass();
        // After the dirtying the file is still recognised, so a refusal below comes from the
        // change alone.
        EXPECT_TRUE(NativePrograms(root_).allows(file));
        switch (c.when) {
            case When::BetweenStarts:
                c.change(file, mapping);
                ::munmap(mapping, size);
                // The change came between starts: the start must answer 193, since a run would now
                // write "modified".
                EXPECT_FALSE(start({}));
                break;
            // go still exists, so each run ends at once. Each of the 8 starts may answer 0 or 193,
            // but a run must have written "original".
            case When::WhileStarting: {
                ::munmap(mapping, size);
                // A writer that keeps turning the word over (and lets go of the file) while the starts read, hash and
                // run it.
                std::atomic<bool> stop{false};
                std::thread writer([&] {
                    for (unsigned i = 0; !stop; ++i) {
                        // Each pass maps the file anew and unmaps it, so the writer holds no
                        // mapping between its stores.
                        unsigned char* m = map(file, size);
                        if (m == MAP_FAILED) continue;
                        std::memcpy(m + wordAt, i % 2 ? "modified" : "original", 8);
                        ::munmap(m, size);
                    }
                });
                for (int i = 0; i < 8; ++i) start({});
                stop = true;
                writer.join();
                break;
            }
            case When::WhileRunning:
                ::munmap(mapping, size);
                // Without go the program waits in its loop, so the change lands while it runs; the
                // run must still write "original".
                fs::remove(go);
                EXPECT_TRUE(start([&] { c.change(file, nullptr); }));
                break;
        }
    }
}

TEST_F(HostProcessesTest, JournalRecordsAreWholeOnAFullDiskAndNeverWrittenIntoARemovedHost) {
    ProcessJournal journal(root_);
    journal.recordExit(1, 0);
    // The one exit record sets the baseline size.
    auto size = fs::file_size(ProcessJournal::fileOf(root_));
    {
        // With DiskLimit set to that size plus 8 bytes, the long start record cannot fit. The size
        // check after the block requires that no part of it was left.
        vantu::test::DiskLimit full(size + 8);
        journal.recordStart({2,
                             1,
                             "C:\\long\\program.exe",
                             "\"C:\\long\\program.exe\" /with /arguments",
                             "C:\\",
                             1,
                             "CreateProcess",
                             "high",
                             "normal",
                             "",
                             {}});
    }
    EXPECT_EQ(fs::file_size(ProcessJournal::fileOf(root_)), size);
    // Only one entry is listed, pid 3: the failed start left nothing and the lone exit of pid 1
    // forms no entry.
    journal.recordStart({3, 1, "C:\\a.exe", "a", "C:\\", 1, "CreateProcess", "high", "normal", "", {}});
    auto entries = journal.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].pid, 3);
    EXPECT_EQ(entries[0].image, "C:\\a.exe");

    // A waiter that outlives its host writes nothing: the host stays removed.
    fs::path gone = root_ / "gone";
    // gone was never created, and recording an exit must not create it.
    ProcessJournal late(gone);
    late.recordExit(4, 0);
    EXPECT_FALSE(fs::exists(gone));
    // A folder with drives/ but no settings.ini is still no host, so no log/ appears.
    fs::create_directories(gone / "drives");
    late.recordExit(4, 0);
    EXPECT_FALSE(fs::exists(gone / "log")) << "a folder without settings.ini is no host";
}

// The pids of live processes whose environment carries the mark.
std::vector<int> markedProcesses(const std::string& mark) {
    std::vector<int> out;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        // Only the all-digit entries of /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "environ", std::ios::binary);
        // environ holds NUL-separated NAME=value entries.
        std::string environment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool ended = true;
        // Pids for which startTimeOf answers 0 or reports an end are skipped.
        if (HostProcesses::startTimeOf(std::stoi(name), &ended) == 0 || ended) continue;
        // The mark must be a whole entry, at the start or between two NULs, so a longer entry that
        // merely begins with it does not count.
        if (environment.starts_with(mark + '\0') || environment.find('\0' + mark + '\0') != std::string::npos)
            out.push_back(std::stoi(name));
    }
    return out;
}

TEST_F(HostProcessesTest, AStarterKilledAsItsProgramStartsLeavesNoProgramTheHostCannotSee) {
    const fs::path program = script("Tiwane.exe", "exec sleep 30");
    const std::string mark = HostProcesses::markOf(root_);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const pid_t starter = ::fork();
        ASSERT_GE(starter, 0);
        if (starter == 0) {
            int pid = 0;
            // The starter's answer is not checked; it pauses after the start until it is killed.
            HostProcesses(root_).spawn({program, "C:\\Tiwane.exe", {"x"}, {}, {}, false, {}}, pid);
            ::pause();
            ::_exit(0);
        }
        // The starter is killed the moment its program shows the host's mark: the program is running by then.
        const std::string children =
            "/proc/" + std::to_string(starter) + "/task/" + std::to_string(starter) + "/children";
        // The children file of the starter's main thread lists its direct children, here the
        // program. The loop polls until the child's environment shows the mark or 10 seconds pass;
        // the starter is killed either way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            int child = 0;
            std::ifstream(children) >> child;
            if (child <= 0) continue;
            std::ifstream in("/proc/" + std::to_string(child) + "/environ", std::ios::binary);
            std::string environment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            shown = environment.find(mark + '\0') != std::string::npos;
        }
        ::kill(starter, SIGKILL);
        // The script execs its program: for a moment meanwhile its environment reads as empty.
        std::vector<int> marked;
        // Up to 200 tries 10 ms apart, about two seconds, for a marked process to appear.
        for (int i = 0; i < 200 && marked.empty(); ++i) {
            marked = markedProcesses(mark);
            if (marked.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::waitpid(starter, nullptr, 0);
        ASSERT_FALSE(marked.empty());
        std::vector<int> seen;
        for (const auto& r : HostProcesses(root_).running()) seen.push_back(r.pid);
        // Every process carrying this root's mark must be among running()'s records; each is then
        // killed so the next round starts clean.
        for (int pid : markedProcesses(mark)) {
            EXPECT_NE(std::find(seen.begin(), seen.end(), pid), seen.end()) << "pid " << pid << " runs unseen";
            ::kill(pid, SIGKILL);
        }
        // Records still listed are ended as well before the next round.
        for (const auto& r : HostProcesses(root_).running()) HostProcesses(root_).terminate(r, 1);
    }
}

TEST_F(HostProcessesTest, TemporariesOfWritersKilledBeforeTheirRenameAreSwept) {
    // A pid that no longer runs: a child already reaped.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone);
    const std::string live = std::to_string(::getpid());
    fs::create_directories(root_ / "processes");
    fs::create_directories(root_ / "services");
    // Temporaries are named after their table plus .tmp.<pid>.<n>; these two name the dead pid,
    // while busy names this live process.
    const fs::path stale[] = {root_ / "processes" / ("77-88.tmp." + dead + ".0"),
                              root_ / "services" / ("services.tsv.tmp." + dead + ".3")};
    const fs::path busy = root_ / "services" / ("services.tsv.tmp." + live + ".9");
    for (const auto& f : stale) std::ofstream(f) << "half a table";
    std::ofstream(busy) << "being written";
    // running() reads processes/ and the commit writes services/. After both, the dead writer's
    // files are gone and the live one's stays.
    HostProcesses(root_).running();
    {
        ServiceStore::Transaction t{ServiceStore(root_)};
        ServiceRecord record;
        record.name = "S";
        t.add(record);
        ASSERT_TRUE(t.commit());
    }
    for (const auto& f : stale) EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::exists(busy));
}

// 2, 3, 193 and 267 are the Win32 codes for file not found, path not found, bad executable format
// and invalid folder name. They cover a missing file, a missing folder on the way to it, a file
// that is neither script nor program, and a good script with a missing working folder.
TEST_F(HostProcessesTest, StartErrorsAreWin32Codes) {
    HostProcesses procs(root_);
    fs::path text = root_ / "drives" / "C" / "notes.exe";
    std::ofstream(text) << "hello";
    struct Case {
        fs::path file;
        fs::path folder;
        uint32_t error;
    } cases[] = {
        {root_ / "drives" / "C" / "missing.exe", {}, 2},
        {root_ / "drives" / "C" / "nodir" / "missing.exe", {}, 3},
        {text, {}, 193},
        {script("ok.exe", "exit 0"), root_ / "nowhere", 267},
    };
    for (const auto& c : cases) {
        int pid = -1;
        // The fourth field of the request is the working folder.
        EXPECT_EQ(procs.spawn({c.file, "C:\\x.exe", {"x"}, c.folder, {}, false, {}}, pid), c.error) << c.file;
        EXPECT_EQ(pid, 0);
    }
}

TEST_F(HostProcessesTest, ChildGetsArgumentsFolderAndEnvironment) {
    HostProcesses procs(root_);
    fs::path out = root_ / "out.txt";
    // A program runs from a sealed copy of its file, and finds that file (its own folder) through VANTU_EXE.
    fs::path s = script("echo.exe", "echo \"$1|$2|$(pwd)|$VANTU_TEST_VAR|$VANTU_EXE\" > " + out.string());
    int pid = 0;
    ASSERT_EQ(
        procs.spawn({s, "C:\\echo.exe", {"echo", "a b", "c"}, root_ / "drives", {{"VANTU_TEST_VAR", "v"}}, false, {}},
                    pid),
        0u);
    children_.push_back(pid);
    EXPECT_EQ(reap(pid), 0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    // For example "a b|c|<root>/drives|v|<root>/drives/C/echo.exe": VANTU_EXE names the listed
    // file.
    EXPECT_EQ(line, "a b|c|" + (root_ / "drives").string() + "|v|" + s.string());
}

// A lender that makes a channel per start and keeps what it learns of each.
class RecordingLender : public TerminalLender {
public:
    // Closes the ends it kept; the other ends were handed to the starter.
    ~RecordingLender() override {
        for (int fd : own) ::close(fd);
    }
    // Makes a connected socket pair, keeps one end and hands back the other for the program. First
    // it records that end's inode in the form readlink shows under /proc/<pid>/fd, such as
    // socket:[12345].
    int openChannel() override {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
        own.push_back(fds[0]);
        struct stat st {};
        ::fstat(fds[1], &st);
        socket = "socket:[" + std::to_string(st.st_ino) + "]";
        return fds[1];
    }
    // Records the pid of each program started with a channel.
    void channelStarted(int, int pid) override { started.push_back(pid); }
    std::vector<int> own;
    std::string socket;  // what the last channel's end reads as in /proc
    std::vector<int> started;
};

// A started program holds the channel its starter's lender made for it, at the number VANTU_TERMINAL names, and
// nothing when none lends: a VANTU_TERMINAL this process inherited never reaches it.
TEST_F(HostProcessesTest, AStartedProgramGetsOnlyItsOwnTerminalChannel) {
    HostProcesses procs(root_);
    fs::path out = root_ / "out.txt";
    // Prints VANTU_TERMINAL, or none when unset, then where that descriptor points. When it is
    // unset, readlink is asked about fd x, fails and prints nothing, giving "none|".
    fs::path s = script(
        "channel.exe", "echo \"${VANTU_TERMINAL-none}|$(readlink /proc/$$/fd/${VANTU_TERMINAL-x})\" > " + out.string());
    ::setenv("VANTU_TERMINAL", "999", 1);
    for (bool lending : {true, false}) {
        SCOPED_TRACE(lending ? "lending" : "not lending");
        auto lender = std::make_shared<RecordingLender>();
        // The lender is process-wide, so it is cleared right after the start to keep the next
        // round unlent.
        if (lending) setTerminalLender(lender);
        int pid = 0;
        ASSERT_EQ(procs.spawn({s, "C:\\channel.exe", {"channel"}, {}, {}, false, {}}, pid), 0u);
        setTerminalLender(nullptr);
        children_.push_back(pid);
        EXPECT_EQ(reap(pid), 0);
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        if (lending) {
            ASSERT_EQ(lender->own.size(), 1u);
            // The descriptor the program names points at the very socket end the lender handed
            // over, and not at the inherited 999.
            EXPECT_EQ(line.substr(line.find('|') + 1), lender->socket) << line;
            EXPECT_NE(line.substr(0, line.find('|')), "999") << line;
            // channelStarted was called once, with this program's pid.
            EXPECT_EQ(lender->started, std::vector<int>{pid});
        } else {
            EXPECT_EQ(line, "none|") << line;
        }
    }
    ::unsetenv("VANTU_TERMINAL");
}

TEST_F(HostProcessesTest, ProgramsThatCannotBeRunAreReportedByTheirStartAndLeaveNoRecord) {
    HostProcesses procs(root_);
    // A stand-in the environment names that is no program: the start runs it by path.
    const fs::path notAProgram = root_ / "standin.txt";
    std::ofstream(notAProgram) << "text";
    const fs::path standin = root_ / "drives" / "C" / "msiexec.exe";
    std::ofstream(standin) << "VANTU-STANDIN\n";
    // The old VANTU_STANDIN is kept and put back at the end so later tests see the environment
    // unchanged.
    const char* previous = std::getenv("VANTU_STANDIN");
    const std::string kept = previous ? previous : "";
    ::setenv("VANTU_STANDIN", notAProgram.c_str(), 1);
    // One of the host's programs whose interpreter is missing: the exec of the checked descriptor fails.
    const fs::path orphan = root_ / "drives" / "C" / "orphan.exe";
    std::ofstream(orphan) << "#!/nonexistent/vantu-interpreter\n";
    // Listed, so it passes recognition and fails only at exec.
    ASSERT_TRUE(NativePrograms(root_).add(orphan));
    struct Case {
        fs::path file;
        uint32_t error;
    } cases[] = {{orphan, 2}, {standin, 5}};
    for (const auto& c : cases) {
        int pid = -1;
        EXPECT_EQ(procs.spawn({c.file, "C:\\x.exe", {"x"}, {}, {}, false, {}}, pid), c.error) << c.file;
        EXPECT_EQ(pid, 0);
        EXPECT_TRUE(procs.running().empty());
        // A failed start leaves neither a running record nor a file in processes/.
        EXPECT_TRUE(!fs::exists(root_ / "processes") || fs::is_empty(root_ / "processes")) << c.file;
    }
    if (previous)
        ::setenv("VANTU_STANDIN", kept.c_str(), 1);
    else
        ::unsetenv("VANTU_STANDIN");
}

// Refuses clone3 with ENOSYS in this process and what it starts, as the filters of some containers do.
void refuseClone3() {
    // The filter loads the syscall number and answers ENOSYS for clone3; every other call is
    // allowed.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // Without no_new_privs an unprivileged process may not install a seccomp filter. On failure
    // the process exits with 3, which the test reads as a failed start. The filter carries over to
    // children and across exec.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        ::_exit(3);
}

// Whether the kernel resets the handlers as it starts the child or the child does (where clone3 is refused).
TEST_F(HostProcessesTest, ProgramsGetTheStartersSignalMaskAndIgnoredSignalsButNoneOfItsHandlers) {
    HostProcesses procs(root_);
    const fs::path out = root_ / "status.txt";
    const fs::path s = script("status.exe", "exec cat /proc/self/status > " + out.string());
    for (const bool clone3Refused : {false, true}) {
        SCOPED_TRACE(clone3Refused ? "clone3 refused" : "clone3");
        fs::remove(out);
        struct sigaction handled {
        }, ignored{}, oldHup{}, oldUsr2{};
        handled.sa_handler = [](int) {};
        ignored.sa_handler = SIG_IGN;
        // SIGHUP gets a handler, SIGUSR2 is ignored and SIGUSR1 is blocked in this thread before
        // the start.
        ASSERT_EQ(::sigaction(SIGHUP, &handled, &oldHup), 0);
        ASSERT_EQ(::sigaction(SIGUSR2, &ignored, &oldUsr2), 0);
        sigset_t usr1, oldMask;
        ::sigemptyset(&usr1);
        ::sigaddset(&usr1, SIGUSR1);
        ::pthread_sigmask(SIG_BLOCK, &usr1, &oldMask);
        const auto start = [&] {
            int pid = 0;
            const uint32_t started = procs.spawn({s, "C:\\status.exe", {"x"}, {}, {}, false, {}}, pid);
            if (started == 0) children_.push_back(pid);
            return started;
        };
        uint32_t started = 0;
        if (clone3Refused) {
            // A process of its own, which the filter binds: the start and the wait for the program happen there.
            const pid_t starter = ::fork();
            if (starter == 0) {
                refuseClone3();
                const uint32_t error = start();
                ::_exit(error != 0 ? 1 : reap(children_.back()) == 0 ? 0 : 2);
            }
            ASSERT_GT(starter, 0);
            started = static_cast<uint32_t>(reap(starter));
        } else {
            started = start();
        }
        ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
        ::sigaction(SIGHUP, &oldHup, nullptr);
        ::sigaction(SIGUSR2, &oldUsr2, nullptr);
        // Mask and handlers were put back before this assertion, so a failure cannot leave the
        // test process with them.
        ASSERT_EQ(started, 0u);
        if (!clone3Refused) {
            EXPECT_EQ(reap(children_.back()), 0);
        }
        std::map<std::string, unsigned long long> sets;
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);) {
            for (const char* name : {"SigBlk", "SigIgn", "SigCgt"})
                if (line.starts_with(std::string(name) + ":")) sets[name] = std::stoull(line.substr(7), nullptr, 16);
        }
        ASSERT_EQ(sets.size(), 3u);
        // Signal n is bit n-1 of each set: SIGUSR1, 10 on x86 Linux, is 0x200.
        const auto bit = [](int sig) { return 1ULL << (sig - 1); };
        EXPECT_EQ(sets["SigBlk"], bit(SIGUSR1));
        // Of SIGHUP and SIGUSR2 only SIGUSR2 is ignored: the handled SIGHUP came back to its
        // default, not to ignored.
        EXPECT_EQ(sets["SigIgn"] & (bit(SIGUSR2) | bit(SIGHUP)), bit(SIGUSR2));
        // No signal has a handler in the program.
        EXPECT_EQ(sets["SigCgt"], 0u);
    }
}

TEST_F(HostProcessesTest, ProgramsStartedFromSeveralThreadsAtOnceEachGetTheirOwnArguments) {
    HostProcesses procs(root_);
    const fs::path s = script("write.exe", "echo \"$2\" > \"$1\"");
    // Meanwhile another thread keeps writing the memory the starts share with this process.
    std::atomic<bool> stop{false};
    // Allocates 4096-byte strings, holding up to 257 before freeing them, so memory keeps changing
    // while the starts run.
    std::thread busy([&] {
        std::vector<std::string> churn;
        while (!stop) {
            churn.emplace_back(4096, 'x');
            if (churn.size() > 256) churn.clear();
        }
    });
    // 4 threads of 6 starts make 24 programs, each writing its name, such as 2-5, into a file of
    // that name.
    constexpr int kThreads = 4, kEach = 6;
    std::vector<std::vector<int>> pids(kThreads);
    std::vector<std::thread> starters;
    for (int t = 0; t < kThreads; ++t) {
        starters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string name = std::to_string(t) + "-" + std::to_string(i);
                int pid = 0;
                if (procs.spawn({s, "C:\\write.exe", {"w", (root_ / name).string(), name}, {}, {}, false, {}}, pid) ==
                    0)
                    pids[t].push_back(pid);
            }
        });
    }
    for (auto& t : starters) t.join();
    stop = true;
    busy.join();
    for (int t = 0; t < kThreads; ++t) {
        // Every start in every thread succeeded.
        ASSERT_EQ(pids[t].size(), size_t(kEach)) << "thread " << t;
        for (int pid : pids[t]) {
            children_.push_back(pid);
            EXPECT_EQ(reap(pid), 0);
        }
    }
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            const std::string name = std::to_string(t) + "-" + std::to_string(i);
            std::string line;
            std::getline(std::ifstream(root_ / name), line);
            EXPECT_EQ(line, name);
        }
    }
}

TEST_F(HostProcessesTest, JournalMergesWaitsPriorityAndExit) {
    ProcessJournal journal(root_);
    journal.recordStart(
        {42, 1, "C:\\a.exe", "\"C:\\a.exe\" x\ty", "C:\\", 5, "CreateProcess", "high", "normal", "", {}});
    // 0xFFFFFFFF is kept as its decimal 4294967295 after the wait's kind.
    journal.recordWait(42, "end", 0xFFFFFFFF);
    journal.recordPriority(42, "high");
    journal.recordExit(42, 1603);
    auto e = journal.entries();
    // Start, wait, priority and exit of pid 42 merge into one entry, and the tab in its command
    // line comes back unchanged.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].commandLine, "\"C:\\a.exe\" x\ty");
    EXPECT_EQ(e[0].wait, "end 4294967295");
    EXPECT_EQ(e[0].priority, "high");
    EXPECT_EQ(e[0].exitCode, 1603u);
}

TEST_F(HostProcessesTest, StoresMatchNamesWithoutCase) {
    ServiceStore store(root_);
    {
        ServiceStore::Transaction t(store);
        ServiceRecord r;
        r.name = "Y4Service";
        r.binaryPath = "C:\\S\\Y4WindowService.exe";
        t.add(r);
        ASSERT_TRUE(t.commit());
    }
    // Lookups ignore case but keep the stored spelling: "Y4SERVICE" finds "Y4Service".
    ASSERT_TRUE(store.get("y4service"));
    EXPECT_EQ(store.get("Y4SERVICE")->name, "Y4Service");
    EXPECT_FALSE(store.get("Other"));

    FirewallStore fw(root_);
    fw.add({"C:\\P\\a.exe", "a", "ENABLE"});
    fw.add({"c:\\p\\A.EXE", "a2", "ENABLE"});
    // The second rule's path differs from the first only in case, so it replaces it: one rule,
    // named a2.
    ASSERT_EQ(fw.rules().size(), 1u);
    EXPECT_EQ(fw.rules()[0].name, "a2");
}

}  // namespace
