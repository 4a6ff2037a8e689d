#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/host/PathMap.h"
#include "platform/host/Utf.h"
#include "platform/proc/HostProcesses.h"
#include "platform/proc/RuleStores.h"
#include "platform/proc/ServiceStore.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/ServiceApi.h"
#include "platform/win/ShellApi.h"
#include "tests/support/OutsideProcess.h"
#include "tests/support/StandInHost.h"
#include "tests/support/WaitUntil.h"

using vantu::host::toUtf8;

namespace {

// 20 s of real time at the test hosts' time scale.
constexpr DWORD kLongWait = 2000000;

class ProcessApiTest : public ::testing::Test {
protected:
    // Starts a command line; 0 or the start error. Waits for its end unless told otherwise.
    DWORD run(std::u16string line, const char16_t* folder = nullptr, bool wait = true,
              PROCESS_INFORMATION* out = nullptr, DWORD flags = NORMAL_PRIORITY_CLASS) {
        // Show mode 5, requested through STARTF_USESHOWWINDOW, is what the journal later reports
        // as showWindow; without the flag it reads -1.
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = 5;
        PROCESS_INFORMATION pi{};
        // A refused start returns its error code straight away, so no wait runs and no handles are
        // left to close.
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, folder, &si, &pi))
            return GetLastError();
        if (wait) {
            EXPECT_EQ(WaitForSingleObject(pi.hProcess, kLongWait), WAIT_OBJECT_0);
        }
        // When the caller takes the PROCESS_INFORMATION, it owns both handles and must close them;
        // otherwise they are closed here.
        if (out) {
            *out = pi;
        } else {
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        return 0;
    }
    // Starts the line, waits for its end and reads the exit code; a failed start shows up as a
    // failed expectation.
    DWORD exitCodeOf(std::u16string line) {
        PROCESS_INFORMATION pi{};
        EXPECT_EQ(run(line, nullptr, true, &pi), 0u);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        return code;
    }
    vantu::test::StandInHost sih;
};

TEST_F(ProcessApiTest, ResolvesTheFirstTokenLikeWindows) {
    sih.putProgram(u"C:\\Program Files\\Sub Dir\\tool.exe");
    sih.putProgram(u"C:\\Tools\\local.exe");
    sih.host().makeFolder(u"C:\\Client");
    ASSERT_EQ(vantu::host::PathMap::setCurrentDirectory(u"C:\\Tools"), 0u);
    struct Case {
        std::u16string line;
        const char16_t* folder;
        DWORD error;
        std::string image;
    } cases[] = {
        {u"sc query x", nullptr, 0, "C:\\Windows\\System32\\sc.exe"},  // System32, ".exe" appended
        {u"\"C:\\Program Files\\Sub Dir\\tool.exe\" -x", nullptr, 0, "C:\\Program Files\\Sub Dir\\tool.exe"},
        {u"C:\\Program Files\\Sub Dir\\tool -x", nullptr, 0, "C:\\Program Files\\Sub Dir\\tool.exe"},
        {u"local x", nullptr, 0, "C:\\Tools\\local.exe"},        // the starter's current folder
        {u"local x", u"C:\\Client", 0, "C:\\Tools\\local.exe"},  // ... not the child's
        {u"nothing.exe", nullptr, ERROR_FILE_NOT_FOUND, ""},
        {u"\"C:\\No Such\\x.exe\"", nullptr, ERROR_PATH_NOT_FOUND, ""},
        {u"C:\\Tools\\local.exe x", u"C:\\Missing", ERROR_DIRECTORY, ""},
    };
    for (const auto& c : cases) {
        // The journal size is taken first, so a refused start can be checked to add no entry and a
        // good one exactly one.
        size_t before = sih.journal().size();
        EXPECT_EQ(run(c.line, c.folder), c.error) << toUtf8(c.line);
        auto j = sih.journal();
        if (c.error != 0) {
            EXPECT_EQ(j.size(), before) << toUtf8(c.line);
            continue;
        }
        ASSERT_EQ(j.size(), before + 1);
        EXPECT_EQ(j.back().image, c.image);
        // The journal keeps the command line exactly as given, not as resolved.
        EXPECT_EQ(j.back().commandLine, toUtf8(c.line));
    }
    vantu::host::PathMap::setCurrentDirectory(u"C:\\");
}

TEST_F(ProcessApiTest, UnquotedPathWithBlanksCanStartAnotherProgram) {
    // Why command lines with a chosen folder are quoted: "C:\Program.exe" wins over the intended program.
    sih.putProgram(u"C:\\Program Files\\App\\app.exe");
    sih.putProgram(u"C:\\Program.exe");
    ASSERT_EQ(run(u"C:\\Program Files\\App\\app.exe"), 0u);
    EXPECT_EQ(sih.journal().back().image, "C:\\Program.exe");
    // Quoting the image makes the whole path the program.
    ASSERT_EQ(run(u"\"C:\\Program Files\\App\\app.exe\" x"), 0u);
    EXPECT_EQ(sih.journal().back().image, "C:\\Program Files\\App\\app.exe");
}

TEST_F(ProcessApiTest, JournalRecordsTheStartTheWaitAndTheExitCode) {
    sih.putProgram(u"C:\\Client\\Pindle.exe");
    sih.steer("Pindle.exe", "exit_code", "1603");
    EXPECT_EQ(exitCodeOf(u"\"C:\\Client\\Pindle.exe\" 0 7"), 1603u);
    auto e = sih.journal().back();
    EXPECT_EQ(e.commandLine, "\"C:\\Client\\Pindle.exe\" 0 7");
    EXPECT_EQ(e.showWindow, 5);
    EXPECT_EQ(e.how, "CreateProcess");
    // A plain CreateProcess start is journalled at high integrity, and the wait entry records an
    // end-wait with the timeout as passed.
    EXPECT_EQ(e.integrity, "high");
    EXPECT_EQ(e.priority, "normal");
    EXPECT_EQ(e.wait, "end 2000000");
    EXPECT_EQ(e.exitCode, 1603u);
}

TEST_F(ProcessApiTest, ChildrenNotWaitedForAreReaped) {
    sih.putProgram(u"C:\\Client\\Pindle.exe");
    sih.steer("Pindle.exe", "exit_code", "5");
    PROCESS_INFORMATION pi{};
    ASSERT_EQ(run(u"C:\\Client\\Pindle.exe 0 7", nullptr, false, &pi), 0u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // The exit code journalled and no zombie left.
    EXPECT_TRUE(vantu::test::waitUntil(
        [&] { return sih.journal().back().exitCode == 5u && ::kill(static_cast<pid_t>(pi.dwProcessId), 0) != 0; },
        std::chrono::seconds(10)));
}

TEST_F(ProcessApiTest, WaitsTimeOutAndTerminationEndsOnlyThatProgram) {
    sih.putProgram(u"C:\\Client\\D4Uzidiv.exe");
    PROCESS_INFORMATION pi{};
    ASSERT_EQ(run(u"C:\\Client\\D4Uzidiv.exe", nullptr, false, &pi), 0u);
    EXPECT_EQ(WaitForInputIdle(pi.hProcess, kLongWait), 0u);  // the stand-in marks itself idle
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 100), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 77));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, kLongWait), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 77u);
    // Terminating a program that has already ended fails with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // The test process itself is not one of the host's programs, so it cannot be opened.
    EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(getpid())), nullptr);
}

// Waits on one program from several threads, through both of its handles: every one ends with the program, and a
// wait that times out meanwhile does not end the others.
TEST_F(ProcessApiTest, EveryWaiterSeesTheEndOfTheProgram) {
    sih.putProgram(u"C:\\Client\\D4Uzidiv.exe");
    PROCESS_INFORMATION pi{};
    ASSERT_EQ(run(u"C:\\Client\\D4Uzidiv.exe", nullptr, false, &pi), 0u);
    std::vector<DWORD> results(6, WAIT_FAILED);
    std::vector<std::thread> waiters;
    for (size_t i = 0; i < results.size(); ++i)
        waiters.emplace_back([&, i] { results[i] = WaitForSingleObject(i % 2 ? pi.hThread : pi.hProcess, kLongWait); });
    // A zero wait and a short wait time out while the six waiters block, without ending their
    // waits.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 50), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 9));
    for (auto& t : waiters) t.join();
    for (DWORD r : results) EXPECT_EQ(r, WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 9u);
    // Once ended, the handle stays signalled, so even a zero wait succeeds.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

TEST_F(ProcessApiTest, SnapshotListsTheHostsProgramsByFileName) {
    sih.putProgram(u"C:\\Client\\Y4ProblemReporter.exe");
    PROCESS_INFORMATION pi{};
    ASSERT_EQ(run(u"C:\\Client\\Y4ProblemReporter.exe", nullptr, false, &pi), 0u);
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    std::vector<std::u16string> names;
    // Entries carry the program's file name only, not its folder.
    for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e)) names.emplace_back(e.szExeFile);
    CloseHandle(snap);
    EXPECT_EQ(names, std::vector<std::u16string>{u"Y4ProblemReporter.exe"});
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, kLongWait);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

TEST_F(ProcessApiTest, LabelledTokenStartsAtMediumIntegrityAndPriorityIsOnlyRecorded) {
    sih.putProgram(u"C:\\Client\\D4Uzidiv.exe");
    HANDLE token = nullptr, primary = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), MAXIMUM_ALLOWED, &token));
    ASSERT_TRUE(DuplicateTokenEx(token, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary));
    PSID sid = nullptr;
    // This string SID is the medium mandatory label, with one sub-authority, hence 12 bytes.
    ASSERT_TRUE(ConvertStringSidToSidW(u"S-1-16-8192", &sid));
    EXPECT_EQ(GetLengthSid(sid), 12u);
    TOKEN_MANDATORY_LABEL label{};
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    label.Label.Sid = sid;
    ASSERT_TRUE(SetTokenInformation(primary, TokenIntegrityLevel, &label, GetLengthSid(sid) + 8));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::u16string line = u"\"C:\\Client\\D4Uzidiv.exe\"";
    // Starting under the labelled token journals the start as CreateProcessAsUser at medium
    // integrity.
    ASSERT_TRUE(CreateProcessAsUserW(primary, nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, u"C:\\Client",
                                     &si, &pi));
    // The priority change succeeds but only shows in the journal, as high.
    EXPECT_TRUE(SetPriorityClass(pi.hProcess, HIGH_PRIORITY_CLASS));
    auto e = sih.journal().back();
    EXPECT_EQ(e.integrity, "medium");
    EXPECT_EQ(e.how, "CreateProcessAsUser");
    EXPECT_EQ(e.priority, "high");
    // This STARTUPINFO sets no show flag, so the journal reports -1.
    EXPECT_EQ(e.showWindow, -1);
    EXPECT_EQ(LocalFree(sid), nullptr);
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, kLongWait);
    // Each of the four handles must close successfully, the token handles included.
    for (HANDLE h : {pi.hProcess, pi.hThread, primary, token}) EXPECT_TRUE(CloseHandle(h));
}

TEST_F(ProcessApiTest, ServiceStoreCodesAndLifecycle) {
    sih.putProgram(u"C:\\Server\\KorvaneService.exe");
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(scm, nullptr);
    auto create = [&](const char16_t* name) {
        return CreateServiceW(scm, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                              SERVICE_ERROR_NORMAL, u"\"C:\\Server\\KorvaneService.exe\"", nullptr, nullptr, nullptr,
                              nullptr, nullptr);
    };
    SC_HANDLE s = create(u"KorvaneService");
    ASSERT_NE(s, nullptr);
    // Service names compare without case, so this second name counts as the existing one.
    EXPECT_EQ(create(u"korvaneservice"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);
    EXPECT_EQ(OpenServiceW(scm, u"Nothing", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);

    SERVICE_STATUS_PROCESS sp{};
    DWORD needed = 0;
    ASSERT_TRUE(StartServiceW(s, 0, nullptr));
    ASSERT_TRUE(QueryServiceStatusEx(s, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&sp), sizeof sp, &needed));
    EXPECT_EQ(sp.dwCurrentState, SERVICE_RUNNING);
    EXPECT_NE(sp.dwProcessId, 0u);
    // A running service refuses a second start.
    EXPECT_FALSE(StartServiceW(s, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);

    sih.steer("KorvaneService.exe", "ignore_stop", "1");
    SERVICE_STATUS st{};
    EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_STOP, &st));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_REQUEST_TIMEOUT);
    sih.steer("KorvaneService.exe", "ignore_stop", "0");
    ASSERT_TRUE(ControlService(s, SERVICE_CONTROL_STOP, &st));
    EXPECT_EQ(st.dwCurrentState, SERVICE_STOPPED);
    EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_STOP, &st));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);

    ASSERT_TRUE(DeleteService(s));
    // After deletion the name stays taken while the handle is open: deleting again and creating
    // anew both fail as marked for delete.
    EXPECT_FALSE(DeleteService(s));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
    EXPECT_EQ(create(u"KorvaneService"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
    EXPECT_TRUE(CloseServiceHandle(s));
    SC_HANDLE again = create(u"KorvaneService");  // gone once stopped and closed
    EXPECT_NE(again, nullptr);
    CloseServiceHandle(again);
    CloseServiceHandle(scm);
}

TEST_F(ProcessApiTest, ServiceRowsAndProcessIdsOfOutsideProcessesAreNeverSignalled) {
    // A process of the Linux machine, named by a planted service row: stopping the service leaves it alone.
    vantu::test::OutsideProcess outside;
    ASSERT_TRUE(outside.started());
    const pid_t outsider = outside.pid();
    const uint64_t start = outside.startTime();
    {
        vantu::proc::ServiceStore store(sih.host().dir());
        vantu::proc::ServiceStore::Transaction t(store);
        vantu::proc::ServiceRecord r;
        r.name = "Planted";
        r.binaryPath = "C:\\Windows\\System32\\svchost.exe";
        r.state = SERVICE_RUNNING;
        r.pid = outsider;
        r.startTime = start;
        t.add(r);
        // Committing the transaction writes the planted row into the host's service store before
        // the service manager opens it.
        ASSERT_TRUE(t.commit());
    }
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE s = OpenServiceW(scm, u"Planted", SERVICE_ALL_ACCESS);
    ASSERT_NE(s, nullptr);
    SERVICE_STATUS st{};
    // Its result is not checked; only the outside process's fate matters.
    ControlService(s, SERVICE_CONTROL_STOP, &st);
    CloseServiceHandle(s);
    CloseServiceHandle(scm);
    // The outsider cannot be opened as a host process, and signal 0 still finds it alive with the
    // same start time, so it is the same process.
    EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(outsider)), nullptr);
    EXPECT_EQ(::kill(outsider, 0), 0) << "the outside process was signalled";
    EXPECT_EQ(vantu::proc::HostProcesses::startTimeOf(outsider), start);
}

TEST_F(ProcessApiTest, StandInSystemProgramsActOnTheHostStores) {
    sih.putProgram(u"C:\\Server\\DurnelService.exe");
    sih.host().makeFolder(u"C:\\Data Dir");
    struct Case {
        std::u16string line;
        DWORD exitCode;
    } cases[] = {
        {u"sc create Durnel binPath= \"C:\\Server\\DurnelService.exe\" start= auto", 0},
        {u"sc create Durnel binPath= x", ERROR_SERVICE_EXISTS},
        {u"net start durnel", 0},
        {u"net stop Durnel /y", 0},
        {u"net stop Durnel /y", 2},
        {u"net stop fdphost /y", 2},
        {u"sc config Durnel start= disabled", 0},
        {u"net start Durnel", 2},
        {u"sc config Missing start= disabled", ERROR_SERVICE_DOES_NOT_EXIST},
        {u"netsh.exe firewall add allowedprogram \"C:\\Server\\DurnelService.exe\" \"DurnelService\" ENABLE", 0},
        {u"CACLS.exe \"C:\\Data Dir\" /T /E /G Users:C", 0},
        {u"CACLS.exe \"C:\\Nowhere\" /T /E /G Users:C", 2},
        {u"sc delete Durnel", 0},
    };
    // Order matters: each line acts on the stores the previous ones left, from creating Durnel
    // through starting, stopping and disabling it to deleting it. net reports failures as 2, sc as
    // the Windows error code.
    for (const auto& c : cases) EXPECT_EQ(exitCodeOf(c.line), c.exitCode) << toUtf8(c.line);

    // Only netsh's rule and CACLS's one successful grant remain, and /T shows as a tree grant.
    auto rules = vantu::proc::FirewallStore(sih.host().dir()).rules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].program, "C:\\Server\\DurnelService.exe");
    EXPECT_EQ(rules[0].name, "DurnelService");
    auto grants = vantu::proc::AclStore(sih.host().dir()).grants();
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].path, "C:\\Data Dir");
    EXPECT_EQ(grants[0].trustee, "Users");
    EXPECT_EQ(grants[0].access, "C");
    EXPECT_TRUE(grants[0].tree);
}

TEST_F(ProcessApiTest, ShellStartsByFileNameAndCopiesFolders) {
    sih.host().writeFile(u"C:\\Old\\Client\\profile\\a.db", "A");
    sih.host().writeFile(u"C:\\Old\\Client\\profile\\sub\\b.db", "B");
    sih.host().makeFolder(u"C:\\New\\Client");
    std::u16string from = u"C:\\Old\\Client\\profile";
    // SHFileOperationW lists end with an extra terminator, hence the two appended NULs.
    from.append(2, u'\0');
    std::u16string to = u"C:\\New\\Client";
    to.append(2, u'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    EXPECT_EQ(SHFileOperationW(&op), 0);
    // The source folder is copied under the destination together with its subfolders.
    EXPECT_EQ(sih.host().readFile(u"C:\\New\\Client\\profile\\sub\\b.db"), "B");

    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof sei;
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.lpVerb = u"open";
    sei.lpFile = u"sc.exe";
    sei.lpParameters = u"stop \"Bonjour Service\"";
    sei.lpDirectory = u"\\";
    sei.nShow = 0;
    ASSERT_TRUE(ShellExecuteExW(&sei));
    EXPECT_EQ(WaitForSingleObject(sei.hProcess, kLongWait), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(sei.hProcess, &code);
    EXPECT_EQ(code, ERROR_SERVICE_DOES_NOT_EXIST);
    CloseHandle(sei.hProcess);
    auto e = sih.journal().back();
    // ShellExecute journals the file and parameters joined as one command line, and the folder as
    // given.
    EXPECT_EQ(e.commandLine, "sc.exe stop \"Bonjour Service\"");
    EXPECT_EQ(e.folder, "\\");
    EXPECT_EQ(e.how, "ShellExecute");
    // ShellExecuteW reports failure with a value of 32 or less, as for a program that cannot be
    // found.
    EXPECT_LE(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", u"none.exe", nullptr, nullptr, 0)), 32);
}

}  // namespace
