// The host's own folders and files (log/, transcript.txt, mutex/, processes/, windows/, services/, firewall/,
// registry/, the settings' lock, native.tsv) are reached beneath the host folder with no link followed: a link
// planted in their place, to an outside folder or file, is refused and the outside stays byte-identical.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/host/HostFiles.h"
#include "platform/host/HostSettings.h"
#include "platform/proc/HostProcesses.h"
#include "platform/proc/NativePrograms.h"
#include "platform/proc/ProcessJournal.h"
#include "platform/proc/RuleStores.h"
#include "platform/proc/ServiceStore.h"
#include "platform/ui/frontend/Transcript.h"
#include "platform/ui/wm/HostWindows.h"
#include "platform/win/DebugApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/Registry.h"
#include "platform/win/SyncApi.h"
#include "tests/support/TestHost.h"

namespace {

namespace fs = std::filesystem;

// Describes every entry below folder, one line each: its path, its permission bits in octal, its
// hard-link count and, for a regular file, its whole content. lstat describes a link itself, not
// what it points to. Equal snapshots mean nothing below the folder was made, removed, rewritten or
// re-permissioned, and no entry gained or lost a hard link.
std::string snapshot(const std::string& folder) {
    std::ostringstream out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits. st_nlink goes from 1 to 2 when a hard link to the file appears
        // elsewhere.
        out << e.path().string() << " " << std::oct << (st.st_mode & 07777) << std::dec << " " << st.st_nlink;
        if (e.is_regular_file()) out << " " << std::ifstream(e.path()).rdbuf();
        out << "\n";
    }
    return out.str();
}

// One planted name, paired with the host action expected to reach it; act is given the host
// folder.
struct Case {
    const char* name;  // below the host folder
    bool folder;       // a link to the outside folder, else to an outside file
    std::function<void(const std::string& root)> act;
};

// Creates Software\Planted under HKEY_CURRENT_USER and stores the DWORD 7 there, the write the
// registry/ cases expect to reach the host's registry files. If the key can't be created, nothing
// is written and the case only checks the outside.
void setHkcu() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Planted", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        const DWORD value = 7;
        RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
}

vantu::proc::ServiceRecord planted() {
    vantu::proc::ServiceRecord record;
    record.name = "Planted";
    return record;
}

// Some names recur with different writers: log, for one, is met both by debug output and by the
// journal's exit record, so each of those writers meets the same planted folder link.
const Case kCases[] = {
    {"log", true, [](auto&) { OutputDebugStringW(u"traced"); }},
    {"log/trace.log", false, [](auto&) { OutputDebugStringW(u"traced"); }},
    {"log/journal.log", false,
     [](auto& root) {
         vantu::proc::JournalEntry entry;
         entry.pid = 1;
         entry.image = "C:\\a.exe";
         vantu::proc::ProcessJournal(root).recordStart(entry);
     }},
    {"log", true, [](auto& root) { vantu::proc::ProcessJournal(root).recordExit(1, 0); }},
    {"transcript.txt", false,
     [](auto&) { vantu::ui::Transcript(vantu::ui::Transcript::defaultPath(), "Install").write("start"); }},
    {"mutex", true,
     [](auto&) {
         if (HANDLE h = CreateMutexW(nullptr, FALSE, u"Planted")) CloseHandle(h);
     }},
    {"processes", true,
     [](auto& root) {
         vantu::proc::HostProcesses(root).recordExitCode(4242, 1, 3);
         vantu::proc::HostProcesses(root).markIdle(4242, 1);
     }},
    {"windows", true,
     [](auto&) {
         vantu::ui::HostWindows::publish({{1, u"Class", u"Title"}});
     }},
    {"services", true,
     [](auto& root) {
         // The store is written only at commit, so the commit is the step that meets the planted
         // link.
         vantu::proc::ServiceStore::Transaction t{vantu::proc::ServiceStore(root)};
         t.add(planted());
         t.commit();
     }},
    {"services/services.tsv", false,
     [](auto& root) {
         vantu::proc::ServiceStore::Transaction t{vantu::proc::ServiceStore(root)};
         t.add(planted());
         t.commit();
     }},
    {"firewall", true,
     [](auto& root) {
         vantu::proc::FirewallStore(root).add({"C:\\a.exe", "a", "ENABLE"});
     }},
    {"firewall/rules.tsv", false,
     [](auto& root) {
         vantu::proc::FirewallStore(root).add({"C:\\a.exe", "a", "ENABLE"});
     }},
    {"registry", true, [](auto&) { setHkcu(); }},
    {"registry/HKCU.reg", false, [](auto&) { setHkcu(); }},
    {"registry/HKCU.reg.lock", false, [](auto&) { setHkcu(); }},
    {"settings.ini.lock", false,
     [](auto&) { vantu::host::HostSettings::update([](auto& s) { s.set("faults", "x", "1"); }); }},
    {"native.tsv", false, [](auto& root) { vantu::proc::NativePrograms(root).add(root + "/settings.ini"); }},
};

// Each round uses a fresh TestHost. The case's name is replaced by a link to a sibling folder
// holding secret.txt, the action runs, and the outside's snapshot must equal the one taken before.
TEST(HostOwnFilesTest, ALinkInPlaceOfAnyOfTheHostsOwnFilesIsRefusedAndTheOutsideStaysUntouched) {
    for (const Case& c : kCases) {
        for (bool dangling : {false, true}) {
            // A dangling round points a file link at outside/made.txt, which does not exist yet,
            // so a writer that followed it would create a file outside; folder links get no such
            // round.
            if (c.folder && dangling) continue;
            SCOPED_TRACE(std::string(c.name) + (dangling ? " (link to a new outside name)" : ""));
            vantu::test::TestHost host;
            const std::string outside = host.dir() + "-outside";
            fs::create_directories(outside);
            std::ofstream(outside + "/secret.txt") << "outside";
            const std::string planted = host.dir() + "/" + c.name;
            std::error_code ec;
            // Clears whatever the TestHost already made at the name so the link can take its
            // place; ec keeps a missing name from throwing.
            fs::remove_all(planted, ec);
            fs::create_directories(fs::path(planted).parent_path());
            if (c.folder)
                fs::create_directory_symlink(outside, planted);
            else
                fs::create_symlink(outside + (dangling ? "/made.txt" : "/secret.txt"), planted);
            const std::string before = snapshot(outside);
            c.act(host.dir());
            EXPECT_EQ(snapshot(outside), before);
            struct stat st {};
            // lstat does not follow links, so this passes for a dangling link too; it only
            // requires that the host left something standing at the name.
            EXPECT_EQ(::lstat(planted.c_str(), &st), 0);
            fs::remove_all(outside, ec);
        }
    }
}

// A hard link is no symlink, so only its link count of 2 sets it apart. Since the snapshot records
// that count, the host must neither write log/trace.log nor unlink it.
TEST(HostOwnFilesTest, AFileOfTheHostsFoldersWithSeveralLinksIsNotWritten) {
    vantu::test::TestHost host;
    const std::string outside = host.dir() + "-outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/secret.txt") << "outside";
    fs::create_directories(host.dir() + "/log");
    fs::create_hard_link(outside + "/secret.txt", host.dir() + "/log/trace.log");
    const std::string before = snapshot(outside);
    OutputDebugStringW(u"traced");
    vantu::ui::Transcript(vantu::ui::Transcript::defaultPath(), "Install").write("start");
    EXPECT_EQ(snapshot(outside), before);
    fs::remove_all(outside);
}

// current walks a relative name one component at a time and makes missing folders when its second
// argument is true.
TEST(HostOwnFilesTest, FoldersAreWalkedOneNameAtATimeAndMadeWhenMissing) {
    vantu::test::TestHost host;
    const auto made = vantu::host::HostDir::current("acl/deeper", true);
    ASSERT_TRUE(made.valid());
    EXPECT_TRUE(fs::is_directory(host.dir() + "/acl/deeper"));
    // Each of these names holds a . or .. component and is refused even with creation on.
    for (const char* bad : {"../x", "acl/../..", "./acl"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(vantu::host::HostDir::current(bad, true).valid());
    }
    fs::create_directory_symlink(host.dir() + "/acl", host.dir() + "/linked");
    EXPECT_FALSE(vantu::host::HostDir::current("linked", false).valid());
    // A link as the last component fails with ELOOP, the errno open with O_NOFOLLOW reports for a
    // symlink. A link as a middle component, as in linked/deeper, is refused as well.
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(vantu::host::HostDir::current("linked/deeper", true).valid());
}

}  // namespace
