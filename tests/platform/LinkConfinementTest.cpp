/*
 * Checks that file calls of the Windows layer, made through symbolic links planted in the host's C
 * drive, never touch a folder kept beside the host. The fixture builds that folder, links out of
 * the drive (absolute, relative and chained) and links that stay inside, then records a snapshot
 * of the outside tree; TearDown compares it again, so each test also proves the outside unchanged.
 * Two helpers turn CreateFileW and SHFileOperationW into a yes-or-no result with the last error
 * set for the checks. The tests run calls through these links, through a loop, with the kernel
 * walk failing, and while another thread swaps a folder with a link out.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/host/PathConfinement.h"
#include "platform/host/Utf.h"
#include "platform/win/Crt.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ShellApi.h"
#include "tests/support/TestHost.h"

namespace {

namespace fs = std::filesystem;

// Every file call against links planted in a drive: links leading out of the host are refused with
// ERROR_ACCESS_DENIED and the outside stays byte-identical; links that stay inside keep working.
class LinkConfinementTest : public vantu::test::HostTest {
protected:
    void SetUp() override {
        // Placing outside beside the host folder, named after it with -outside, lets the relative
        // links below reach it by climbing out of the host.
        outside = host.dir() + "-outside";
        fs::create_directories(outside + "/sub");
        fs::create_directories(outside + "/empty");
        std::ofstream(outside + "/secret.txt") << "outside";
        std::ofstream(outside + "/sub/inner.txt") << "inner";
        host.writeFile(u"C:\\local.txt", "local");
        host.writeFile(u"C:\\real\\a.txt", "a");
        std::string c = host.dir() + "/drives/C";
        fs::create_directory_symlink(outside, c + "/out");
        fs::create_symlink(outside + "/secret.txt", c + "/outfile.txt");
        // Relative links: three levels up from drives/C is the host's parent folder.
        std::string sibling = "../../../" + fs::path(outside).filename().string();
        fs::create_directory_symlink(sibling, c + "/rel");
        fs::create_symlink(sibling + "/secret.txt", c + "/relfile.txt");
        // The chain resolves drives/C/real, climbs twice to drives, comes back down into C and
        // leaves through the out link.
        fs::create_directory_symlink("real/../../C/out", c + "/chain");  // inside, then out through another link
        // Links that stay inside, absolute and relative.
        fs::create_directory_symlink(c + "/real", c + "/in");
        // A relative target resolves from the link's own folder, so real here means drives/C/real.
        fs::create_directory_symlink("real", c + "/inrel");
        fs::create_symlink("real/a.txt", c + "/infile.txt");
        // Taken after every link exists; the snapshot covers only the outside tree, so making or
        // removing links in the drive never alters it.
        before = snapshot();
    }
    void TearDown() override {
        // An expectation in TearDown fails every test of this fixture that changed anything
        // outside, whatever the test itself checked.
        EXPECT_EQ(snapshot(), before) << "the outside changed";
        std::error_code ec;
        // The error code keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(outside, ec);
    }

    // Lists each entry under outside with its permission bits in octal and, for regular files,
    // their contents; lstat reports a link's own mode, so a link appearing there also changes the
    // text.
    std::string snapshot() const {
        std::ostringstream out;
        for (const auto& e : fs::recursive_directory_iterator(outside)) {
            struct stat st {};
            ::lstat(e.path().c_str(), &st);
            out << e.path().string() << " " << std::oct << (st.st_mode & 07777) << std::dec;
            if (e.is_regular_file()) out << " " << std::ifstream(e.path()).rdbuf();
            out << "\n";
        }
        return out.str();
    }

    std::string outside;
    std::string before;
};

bool openFile(const char16_t* path, DWORD access, DWORD disposition) {
    // With share mode 0 and the handle closed at once, success only means the open went through;
    // on failure the last error from CreateFileW is left for the caller.
    HANDLE h = CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

bool copyTree(const char16_t* from, const char16_t* to, UINT func) {
    // SHFileOperationW reads name lists ended by an extra null; appending u'\0' and letting c_str
    // add its own gives that double terminator. With no destination, pTo stays null, as FO_DELETE
    // takes it.
    std::u16string f = std::u16string(from) + u'\0', t = to ? std::u16string(to) + u'\0' : std::u16string();
    SHFILEOPSTRUCTW op{};
    op.wFunc = func;
    op.pFrom = f.c_str();
    op.pTo = to ? t.c_str() : nullptr;
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    int e = SHFileOperationW(&op);
    // The operation's return code goes into the last error so the caller's ERROR_ACCESS_DENIED
    // check applies to shell calls too.
    SetLastError(static_cast<DWORD>(e));
    return e == 0;
}

TEST_F(LinkConfinementTest, EveryFileCallThroughALinkLeavingTheHostIsDenied) {
    using Call = std::function<bool(const std::u16string& folder, const std::u16string& file)>;
    // folder: a folder link leading out; file: a file link leading out.
    const std::map<std::string, Call> calls = {
        {"create", [](auto& d, auto&) { return openFile((d + u"\\new.txt").c_str(), GENERIC_WRITE, CREATE_NEW); }},
        {"truncate", [](auto&, auto& f) { return openFile(f.c_str(), GENERIC_WRITE, TRUNCATE_EXISTING); }},
        {"overwrite",
         [](auto& d, auto&) { return openFile((d + u"\\secret.txt").c_str(), GENERIC_WRITE, CREATE_ALWAYS); }},
        {"read", [](auto& d, auto&) { return openFile((d + u"\\secret.txt").c_str(), GENERIC_READ, OPEN_EXISTING); }},
        {"read file link", [](auto&, auto& f) { return openFile(f.c_str(), GENERIC_READ, OPEN_EXISTING); }},
        {"delete", [](auto& d, auto&) { return DeleteFileW((d + u"\\secret.txt").c_str()) == TRUE; }},
        {"remove folder", [](auto& d, auto&) { return RemoveDirectoryW((d + u"\\empty").c_str()) == TRUE; }},
        {"make folder", [](auto& d, auto&) { return CreateDirectoryW((d + u"\\made").c_str(), nullptr) == TRUE; }},
        {"attributes", [](auto&, auto& f) { return GetFileAttributesW(f.c_str()) != INVALID_FILE_ATTRIBUTES; }},
        {"attributes ex",
         [](auto& d, auto&) {
             WIN32_FILE_ATTRIBUTE_DATA data;
             return GetFileAttributesExW((d + u"\\secret.txt").c_str(), GetFileExInfoStandard, &data) == TRUE;
         }},
        {"set attributes",
         [](auto&, auto& f) { return SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY) == TRUE; }},
        {"copy out",
         [](auto& d, auto&) { return CopyFileW((d + u"\\secret.txt").c_str(), u"C:\\copy.txt", FALSE) == TRUE; }},
        {"copy in",
         [](auto& d, auto&) { return CopyFileW(u"C:\\local.txt", (d + u"\\new.txt").c_str(), FALSE) == TRUE; }},
        {"copy onto file link", [](auto&, auto& f) { return CopyFileW(u"C:\\local.txt", f.c_str(), FALSE) == TRUE; }},
        {"move out", [](auto& d, auto&) { return MoveFileW((d + u"\\secret.txt").c_str(), u"C:\\moved.txt") == TRUE; }},
        {"move in", [](auto& d, auto&) { return MoveFileW(u"C:\\local.txt", (d + u"\\moved.txt").c_str()) == TRUE; }},
        {"find",
         [](auto& d, auto&) {
             WIN32_FIND_DATAW data;
             HANDLE h = FindFirstFileW((d + u"\\*").c_str(), &data);
             if (h == INVALID_HANDLE_VALUE) return false;
             FindClose(h);
             return true;
         }},
        {"find case",
         [](auto& d, auto&) {
             WIN32_FIND_DATAW data;
             HANDLE h = FindFirstFileW((d + u"\\SUB\\*").c_str(), &data);
             if (h == INVALID_HANDLE_VALUE) return false;
             FindClose(h);
             return true;
         }},
        {"current folder", [](auto& d, auto&) { return SetCurrentDirectoryW(d.c_str()) == TRUE; }},
        {"crt open",
         [](auto& d, auto&) {
             int fd = _wopen((d + u"\\secret.txt").c_str(), _O_RDONLY);
             if (fd < 0) {
                 SetLastError(ERROR_ACCESS_DENIED);  // _wopen reports through errno
                 return false;
             }
             _close(fd);
             return true;
         }},
        {"shell copy tree", [](auto& d, auto&) { return copyTree(d.c_str(), u"C:\\copied", FO_COPY); }},
        {"shell copy into", [](auto& d, auto&) { return copyTree(u"C:\\local.txt", (d + u"\\sub").c_str(), FO_COPY); }},
        {"shell delete", [](auto& d, auto&) { return copyTree((d + u"\\sub").c_str(), nullptr, FO_DELETE); }},
        {"shell make folder",
         [](auto& d, auto&) {
             int e = SHCreateDirectoryExW(nullptr, (d + u"\\made\\deeper").c_str(), nullptr);
             SetLastError(static_cast<DWORD>(e));
             return e == 0;
         }},
    };
    // The third pair differs in letter case, so the denial must hold after a case-insensitive
    // lookup finds the chain link and the file link.
    const std::pair<std::u16string, std::u16string> links[] = {
        {u"C:\\out", u"C:\\outfile.txt"}, {u"C:\\rel", u"C:\\relfile.txt"}, {u"c:\\CHAIN", u"C:\\OutFile.txt"}};
    for (const auto& [folder, file] : links) {
        for (const auto& [name, call] : calls) {
            // Clearing first keeps a code left by an earlier call from passing the check.
            SetLastError(0);
            EXPECT_FALSE(call(folder, file)) << name << " via " << vantu::host::toUtf8(folder);
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << name << " via " << vantu::host::toUtf8(folder);
        }
    }
    // Neither the copy out nor the shell tree copy left anything in the drive, and the refused
    // move in did not take local.txt away.
    EXPECT_FALSE(host.exists(u"C:\\copy.txt"));
    EXPECT_FALSE(host.exists(u"C:\\copied"));
    EXPECT_TRUE(host.exists(u"C:\\local.txt"));
}

TEST_F(LinkConfinementTest, TheLinkItselfCanBeRemovedButNotFollowed) {
    WIN32_FIND_DATAW data;
    // The pattern matches both out and outfile.txt, and either entry is a link leading out.
    HANDLE h = FindFirstFileW(u"C:\\out*", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A link leading out shows as a reparse point without its target's kind.
    EXPECT_EQ(data.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY),
              FILE_ATTRIBUTE_REPARSE_POINT);
    FindClose(h);
    // Since the link isn't shown as a folder, RemoveDirectoryW refuses it with ERROR_DIRECTORY,
    // while DeleteFileW removes the link itself and leaves its target, as the TearDown snapshot
    // confirms.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\out"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_TRUE(DeleteFileW(u"C:\\out"));
    EXPECT_TRUE(DeleteFileW(u"C:\\outfile.txt"));
    // Moving renames the relative link within the drive; the snapshot shows its target untouched.
    EXPECT_TRUE(MoveFileW(u"C:\\rel", u"C:\\renamed"));
    EXPECT_FALSE(host.exists(u"C:\\out"));
}

TEST_F(LinkConfinementTest, LinksThatStayInsideKeepWorking) {
    // INREL here and A.TXT below are in other case, so lookups through inside links must ignore
    // case as well.
    for (const char16_t* folder : {u"C:\\in", u"C:\\INREL"}) {
        std::u16string f(folder);
        EXPECT_TRUE(openFile((f + u"\\new.txt").c_str(), GENERIC_WRITE, CREATE_ALWAYS)) << vantu::host::toUtf8(f);
        EXPECT_NE(GetFileAttributesW((f + u"\\A.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(CopyFileW((f + u"\\a.txt").c_str(), u"C:\\copy.txt", FALSE));
        EXPECT_TRUE(DeleteFileW((f + u"\\new.txt").c_str()));
        EXPECT_EQ(GetFileAttributesW(f.c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    }
    EXPECT_TRUE(openFile(u"C:\\infile.txt", GENERIC_READ, OPEN_EXISTING));
    EXPECT_EQ(host.readFile(u"C:\\copy.txt"), "a");
    // Unlike the link leading out, an inside folder link can be removed with RemoveDirectoryW.
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\in"));  // the link goes, its target stays
    EXPECT_TRUE(host.exists(u"C:\\real\\a.txt"));
}

// Where openat2 is missing (ENOSYS) or refused by a filter (EPERM, as container profiles answer), every call walks
// by hand: drive files open and are made, links inside are followed and links leading out are still refused.
TEST_F(LinkConfinementTest, WithoutTheKernelsWalkTheWalkByHandServes) {
    // Turning the fault off in a destructor gives later tests their kernel walks back even if this
    // test ends early.
    struct Restore {
        ~Restore() { vantu::host::PathConfinement::failKernelWalks(0); }
    } restore;
    for (int error : {ENOSYS, EPERM}) {
        SCOPED_TRACE(error);
        // With ENOSYS or EPERM set, kernel walks fail with that error, so each call below must go
        // through the walk by hand.
        vantu::host::PathConfinement::failKernelWalks(error);
        EXPECT_TRUE(openFile(u"C:\\local.txt", GENERIC_READ, OPEN_EXISTING));
        EXPECT_TRUE(openFile(u"C:\\real\\new.txt", GENERIC_WRITE, CREATE_NEW));
        EXPECT_TRUE(openFile(u"C:\\infile.txt", GENERIC_READ, OPEN_EXISTING));
        EXPECT_TRUE(DeleteFileW(u"C:\\real\\new.txt"));
        EXPECT_FALSE(openFile(u"C:\\outfile.txt", GENERIC_READ, OPEN_EXISTING));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(openFile(u"C:\\out\\new.txt", GENERIC_WRITE, CREATE_NEW));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
}

TEST_F(LinkConfinementTest, ALinkLoopIsRefused) {
    std::string c = host.dir() + "/drives/C";
    // Each link names the other relative to drives/C, so following them never ends; the call must
    // fail with ERROR_CANT_RESOLVE_FILENAME instead of access denied.
    fs::create_directory_symlink("loop2", c + "/loop1");
    fs::create_directory_symlink("loop1", c + "/loop2");
    EXPECT_FALSE(openFile(u"C:\\loop1\\x.txt", GENERIC_WRITE, CREATE_ALWAYS));
    EXPECT_EQ(GetLastError(), ERROR_CANT_RESOLVE_FILENAME);
}

// A folder and a link leading out swapped in a loop by another thread while the calls run on names below the folder:
// each call acts on what one walk found, so none ever lands outside, whichever way the swap stands at each moment.
TEST_F(LinkConfinementTest, CallsRacingAFolderSwappedWithALinkNeverActOutside) {
    const std::string c = host.dir() + "/drives/C";
    // swap is a link to outside; exchanging it with d flips C:\d between the real folder and the
    // link out.
    fs::create_directory_symlink(outside, c + "/swap");
    using Call = std::function<void(int i)>;
    const std::pair<const char*, Call> calls[] = {
        {"create",
         [](int i) {
             openFile((u"C:\\d\\new" + vantu::host::fromUtf8(std::to_string(i)) + u".txt").c_str(), GENERIC_WRITE,
                      CREATE_NEW);
         }},
        {"delete", [](int) { DeleteFileW(u"C:\\d\\secret.txt"); }},
        {"make folder",
         [](int i) { CreateDirectoryW((u"C:\\d\\made" + vantu::host::fromUtf8(std::to_string(i))).c_str(), nullptr); }},
        {"rename",
         [](int i) {
             MoveFileW(u"C:\\d\\secret.txt",
                       (u"C:\\d\\moved" + vantu::host::fromUtf8(std::to_string(i)) + u".txt").c_str());
         }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        std::error_code ec;
        // Each kind of call starts from a fresh d with its own secret.txt; outside holds a
        // secret.txt too, so delete and rename find a target on both sides of the swap.
        fs::remove_all(c + "/d", ec);
        fs::create_directory(c + "/d");
        std::ofstream(c + "/d/secret.txt") << "inside";
        std::atomic<bool> stop{false};
        std::atomic<long> swaps{0};
        std::thread swapper([&] {
            while (!stop.load()) {
                // RENAME_EXCHANGE swaps both names in one step on Linux, so at any moment d is
                // either the folder or the link, never missing.
                if (::renameat2(AT_FDCWD, (c + "/d").c_str(), AT_FDCWD, (c + "/swap").c_str(), RENAME_EXCHANGE) == 0)
                    ++swaps;
            }
        });
        // 3000 calls per kind give the swapper many chances to change d between the steps of a
        // single call.
        for (int i = 0; i < 3000; ++i) call(i);
        stop = true;
        swapper.join();
        // Back to the folder under its own name.
        if (swaps.load() % 2 != 0)
            ::renameat2(AT_FDCWD, (c + "/d").c_str(), AT_FDCWD, (c + "/swap").c_str(), RENAME_EXCHANGE);
        // At least one exchange must have happened, or the round never raced at all.
        EXPECT_GT(swaps.load(), 0);
        // Nothing under outside was created, deleted or renamed, whichever side of the swap each
        // call hit.
        EXPECT_EQ(snapshot(), before);
    }
}

}  // namespace
