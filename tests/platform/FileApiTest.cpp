/*
 * Checks the file, folder, drive and shell-folder calls of the Windows layer against the fixture's
 * test host, using the host's own readFile and writeFile to set up and inspect files behind the
 * calls' backs. Paths are matched without regard to case, failures are read through GetLastError
 * or errno, and settings such as path_deny faults or drive sizes change what the calls answer.
 * Some tests make a second TestHost with other options (extra drives, another Windows version),
 * and the calls made after it act on that host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/FileStamp.h"
#include "platform/host/HostSettings.h"
#include "platform/win/Crt.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/ShellFolderApi.h"
#include "platform/win/SyncApi.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHost.h"

namespace {

// The fixture supplies the `host` member that writes, reads and configures the emulated drives
// directly.
class FileApiTest : public vantu::test::HostTest {};

// Opens with read sharing, default attributes and no template; failure returns
// INVALID_HANDLE_VALUE.
HANDLE open(const char16_t* path, DWORD access, DWORD disposition) {
    return CreateFileW(path, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Gathers names in the order the search yields them; a failed first search gives an empty list.
std::vector<std::u16string> list(const char16_t* pattern) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.emplace_back(data.cFileName);
    while (FindNextFileW(find, &data));
    // The enumeration must end because nothing is left, not because of some other error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(find);
    return names;
}

// Each case pairs a disposition and whether the file already exists with the expected outcome;
// CREATE_ALWAYS and OPEN_ALWAYS succeed over an existing file yet still report
// ERROR_ALREADY_EXISTS.
TEST_F(FileApiTest, CreationDispositionsAndTheirErrors) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool ok;
        DWORD error;
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        if (c.exists) host.writeFile(u"C:\\f.txt", "old");
        // A value no case expects, so a successful call that leaves the last error untouched
        // instead of setting ERROR_SUCCESS fails the check.
        SetLastError(12345);
        // The name is spelt in another case than the file written above, so it must still match.
        HANDLE h = open(u"c:\\F.TXT", GENERIC_READ | GENERIC_WRITE, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << c.disposition << " " << c.exists;
        EXPECT_EQ(GetLastError(), c.error) << c.disposition << " " << c.exists;
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        // Only CREATE_ALWAYS and TRUNCATE_EXISTING empty an existing file; the other dispositions
        // keep "old".
        bool truncated = c.disposition == CREATE_ALWAYS || c.disposition == TRUNCATE_EXISTING;
        if (c.exists) {
            EXPECT_EQ(host.readFile(u"C:\\f.txt"), truncated ? "" : "old") << c.disposition;
        }
        // Removes the file so the next case starts from the state its `exists` flag describes.
        DeleteFileW(u"C:\\f.txt");
    }
    // A missing parent folder answers ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND, for both
    // creating and opening.
    EXPECT_EQ(open(u"C:\\missing\\f.txt", GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(open(u"C:\\missing\\f.txt", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A folder cannot be opened through CreateFileW here.
    EXPECT_EQ(open(u"C:\\Windows", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A '?' inside a name makes it invalid rather than merely absent.
    EXPECT_EQ(open(u"C:\\bad?name", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(FileApiTest, ReadWriteSeekAndSize) {
    HANDLE h = open(u"C:\\data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    // From offset 2 in a 10-byte file, a 16-byte read returns the remaining 8 bytes, "23456789".
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(h, buffer, 16, &n, nullptr));
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(std::string(buffer, n), "23456789");
    ASSERT_TRUE(ReadFile(h, buffer, 16, &n, nullptr));  // at the end: success with 0 bytes
    EXPECT_EQ(n, 0u);
    // Three bytes back from the end of 10 bytes lands at 7.
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    // From 7, moving back 20 would reach -13, so the pointer is refused with ERROR_NEGATIVE_SEEK.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_BEGIN), 0u);  // 4 GiB: a sparse seek
    EXPECT_EQ(high, 1);
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    // Cuts the file at the pointer, offset 4, leaving "0123".
    ASSERT_TRUE(SetEndOfFile(h));
    // Preset to a nonzero value so the call must write the high size part, 0 for a 4-byte file.
    DWORD sizeHigh = 9;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 4u);
    EXPECT_EQ(sizeHigh, 0u);
    EXPECT_TRUE(FlushFileBuffers(h));
    FILETIME written{};
    EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
    EXPECT_GT(written.dwHighDateTime, 0x01D00000u);  // after 2015
    CloseHandle(h);
    EXPECT_EQ(host.readFile(u"C:\\data.bin"), "0123");

    h = open(u"C:\\data.bin", GENERIC_READ, OPEN_EXISTING);
    // A handle opened for reading only refuses writes and flushes.
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(FlushFileBuffers(h));
    CloseHandle(h);
    // The handle is closed now, so reading through it fails.
    EXPECT_FALSE(ReadFile(h, buffer, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A handle acts only on the object it was opened for: another kind of object, or a handle once closed (its value is
// never handed out again), answers ERROR_INVALID_HANDLE; a duplicate outlives the handle it was made from.
TEST_F(FileApiTest, HandlesAnswerOnlyForTheirOwnKindAndWhileOpen) {
    DWORD n = 0;
    char byte = 0;
    WIN32_FIND_DATAW data;
    HANDLE file = open(u"C:\\kinds.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE find = FindFirstFileW(u"C:\\*", &data);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_NE(event, nullptr);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // File reads and writes given an event or a search handle fail instead of acting on that
    // object.
    for (HANDLE other : {event, find}) {
        SetLastError(0);
        EXPECT_FALSE(WriteFile(other, "x", 1, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(ReadFile(other, &byte, 1, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    SetLastError(0);
    // Likewise a file handle given to the search call.
    EXPECT_FALSE(FindNextFileW(file, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    HANDLE copy = nullptr;
    // The duplicate names the same open file, so writes through it still reach kinds.bin after the
    // original handle closes.
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(CloseHandle(file));
    SetLastError(0);
    // Closing the same handle value twice fails the second time.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HANDLE next = open(u"C:\\next.bin", GENERIC_WRITE, CREATE_ALWAYS);
    EXPECT_NE(next, file);
    EXPECT_NE(next, copy);
    SetLastError(0);
    EXPECT_FALSE(WriteFile(file, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(WriteFile(copy, "copy", 4, &n, nullptr));
    EXPECT_TRUE(WriteFile(next, "next", 4, &n, nullptr));
    for (HANDLE h : {copy, next, event, find}) EXPECT_TRUE(CloseHandle(h));
    // The write through the duplicate landed in the file the original handle opened.
    EXPECT_EQ(host.readFile(u"C:\\kinds.bin"), "copy");
    EXPECT_EQ(host.readFile(u"C:\\next.bin"), "next");
}

// A file opened to be deleted on close goes with its last handle, the one opened after it stays.
TEST_F(FileApiTest, DeleteOnCloseRemovesTheFileWithItsLastHandle) {
    // Opened without sharing and marked to be deleted when its handles are gone.
    HANDLE temporary = CreateFileW(u"C:\\scratch.tmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    HANDLE kept = open(u"C:\\kept.txt", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(temporary, INVALID_HANDLE_VALUE);
    ASSERT_NE(kept, INVALID_HANDLE_VALUE);
    HANDLE copy = nullptr;
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), temporary, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(CloseHandle(temporary));
    // The duplicate still holds the file, so it survives closing the handle it was made from.
    EXPECT_TRUE(host.readFile(u"C:\\scratch.tmp").has_value());
    EXPECT_TRUE(CloseHandle(copy));
    // Closing the last handle removes it, while kept.txt, opened without the flag, remains.
    EXPECT_FALSE(host.readFile(u"C:\\scratch.tmp").has_value());
    EXPECT_TRUE(CloseHandle(kept));
    EXPECT_TRUE(host.readFile(u"C:\\kept.txt").has_value());
}

// Threads opening, writing and closing files at once each get their own handles.
TEST_F(FileApiTest, HandlesOfSeveralThreadsStayApart) {
    constexpr int kThreads = 4, kFiles = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kFiles; ++i) {
                const std::string text = std::to_string(t) + "-" + std::to_string(i);
                const std::u16string path = u"C:\\t" + std::u16string(text.begin(), text.end()) + u".txt";
                HANDLE h = open(path.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
                DWORD n = 0;
                EXPECT_TRUE(WriteFile(h, text.data(), DWORD(text.size()), &n, nullptr));
                EXPECT_TRUE(CloseHandle(h));
            }
        });
    }
    // All threads must finish before their files are read back.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kFiles; ++i) {
            const std::string text = std::to_string(t) + "-" + std::to_string(i);
            EXPECT_EQ(host.readFile(u"C:\\t" + std::u16string(text.begin(), text.end()) + u".txt"), text);
        }
}

TEST_F(FileApiTest, LockedRangesExcludeOtherHandles) {
    host.writeFile(u"C:\\lock.bin", "abcdef");
    HANDLE a = open(u"C:\\lock.bin", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    HANDLE b = open(u"C:\\lock.bin", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    // Handle a locks bytes 0 to 3.
    EXPECT_TRUE(LockFile(a, 0, 0, 4, 0));
    // Handle b asks for bytes 2 to 5, which overlap 2 and 3, so the lock is refused.
    EXPECT_FALSE(LockFile(b, 2, 0, 4, 0));
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    // Bytes 4 and 5 are free, so this lock is granted.
    EXPECT_TRUE(LockFile(b, 4, 0, 2, 0));
    EXPECT_TRUE(UnlockFile(a, 0, 0, 4, 0));
    // Once a releases 0 to 3, b may take them.
    EXPECT_TRUE(LockFile(b, 0, 0, 4, 0));
    HANDLE dup = nullptr;
    // Null process handles are accepted for a duplicate within this process.
    ASSERT_TRUE(DuplicateHandle(nullptr, a, nullptr, &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    CloseHandle(a);
    DWORD n = 0;
    char c = 0;
    EXPECT_TRUE(ReadFile(dup, &c, 1, &n, nullptr));  // the duplicate keeps the file open
    EXPECT_EQ(c, 'a');
    CloseHandle(dup);
    CloseHandle(b);
}

TEST_F(FileApiTest, ReadOnlyFilesRefuseWritesAndDeletion) {
    host.writeFile(u"C:\\ro.txt", "keep");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
    // The upper-case name reads the same file, and ARCHIVE appears alongside READONLY.
    EXPECT_EQ(GetFileAttributesW(u"C:\\RO.TXT"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    // Writing to a read-only file is refused at open time, through both CreateFileW and the CRT.
    EXPECT_EQ(open(u"C:\\ro.txt", GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(u"C:\\ro.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(_wopen(u"C:\\ro.txt", _O_RDWR | _O_BINARY), -1);
    // Opening it for reading alone still works.
    int fd = _wopen(u"C:\\ro.txt", _O_RDONLY | _O_BINARY);
    EXPECT_GE(fd, 0);
    _close(fd);
    // Clearing the attribute is what lets the delete go through.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(u"C:\\ro.txt"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A folder reports DIRECTORY and nothing else.
    EXPECT_EQ(GetFileAttributesW(u"C:\\Windows"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FileApiTest, FoldersCreateRemoveAndSearch) {
    EXPECT_TRUE(CreateDirectoryW(u"C:\\Tree", nullptr));
    // The same folder name in another case counts as existing.
    EXPECT_FALSE(CreateDirectoryW(u"c:\\tree", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only one level is made, so a missing parent fails.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\No\\Parent", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    host.writeFile(u"C:\\Tree\\b.TXT", "1");
    host.writeFile(u"C:\\Tree\\a.txt", "22");
    host.writeFile(u"C:\\Tree\\noext", "");
    host.makeFolder(u"C:\\Tree\\Sub");
    // The expected order puts "Sub" before "a.txt", byte order rather than case-free order, and
    // names keep the case they were stored in.
    EXPECT_EQ(list(u"C:\\tree\\*"), (std::vector<std::u16string>{u".", u"..", u"Sub", u"a.txt", u"b.TXT", u"noext"}));
    // Patterns ignore case, so "*.txt" also matches b.TXT.
    EXPECT_EQ(list(u"C:\\Tree\\*.txt"), (std::vector<std::u16string>{u"a.txt", u"b.TXT"}));
    // Each '?' matches exactly one character.
    EXPECT_EQ(list(u"C:\\Tree\\?.t?t"), (std::vector<std::u16string>{u"a.txt", u"b.TXT"}));
    // "noext.*" matches a name that has no dot at all.
    EXPECT_EQ(list(u"C:\\Tree\\noext.*"), (std::vector<std::u16string>{u"noext"}));
    // An exact name in another case returns the stored spelling.
    EXPECT_EQ(list(u"C:\\Tree\\A.TXT"), (std::vector<std::u16string>{u"a.txt"}));
    WIN32_FIND_DATAW data;
    ASSERT_NE(FindFirstFileW(u"C:\\Tree\\a.txt", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 2u);
    // Files written through the host carry ARCHIVE alone.
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    // No match in an existing folder answers ERROR_FILE_NOT_FOUND; a missing folder answers
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(FindFirstFileW(u"C:\\Tree\\*.none", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(u"C:\\Missing\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    auto root = list(u"C:\\*");
    EXPECT_EQ(std::count(root.begin(), root.end(), u"."), 0);  // a root has no "." entry

    // A folder with entries cannot be removed.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\Tree"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // Removing a file as a folder gives ERROR_DIRECTORY.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\Tree\\a.txt"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    // Sub is empty, and the lower-case spelling still finds it.
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\Tree\\sub"));
    // DeleteFileW on a folder is denied.
    EXPECT_FALSE(DeleteFileW(u"C:\\Tree"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileApiTest, MoveAndCopyRules) {
    host.writeFile(u"C:\\src.txt", "src");
    host.writeFile(u"C:\\dst.txt", "dst");
    // Without MOVEFILE_REPLACE_EXISTING an existing target blocks the move, and allowing a copy
    // does not change that.
    EXPECT_FALSE(MoveFileExW(u"C:\\src.txt", u"C:\\dst.txt", MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The target is spelt in another case, so it replaces dst.txt rather than making a second
    // file.
    EXPECT_TRUE(MoveFileExW(u"C:\\src.txt", u"C:\\DST.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(host.readFile(u"C:\\dst.txt"), "src");
    EXPECT_FALSE(host.exists(u"C:\\src.txt"));
    EXPECT_TRUE(MoveFileExW(u"C:\\dst.txt", u"C:\\Dst.TXT", 0));  // a change of case only
    // After the rename only the new spelling is listed.
    EXPECT_EQ(list(u"C:\\d*"), (std::vector<std::u16string>{u"Dst.TXT"}));
    EXPECT_FALSE(MoveFileExW(u"C:\\none", u"C:\\x", 0));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(CopyFileW(u"C:\\Dst.TXT", u"C:\\copy.txt", TRUE));
    // With fail-if-exists set, a second copy is refused with ERROR_FILE_EXISTS, a different code
    // from the move's.
    EXPECT_FALSE(CopyFileW(u"C:\\Dst.TXT", u"C:\\copy.txt", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(host.readFile(u"C:\\copy.txt"), "src");

    // A second host whose D: is a fixed drive, so a move can cross drives.
    vantu::host::HostOptions twoDrives;
    twoDrives.extraDrives = {{'D', "fixed"}};
    vantu::test::TestHost other(twoDrives);
    other.writeFile(u"C:\\a.txt", "a");
    // Crossing drives needs MOVEFILE_COPY_ALLOWED; without it the move answers
    // ERROR_NOT_SAME_DEVICE.
    EXPECT_FALSE(MoveFileExW(u"C:\\a.txt", u"D:\\a.txt", 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(MoveFileExW(u"C:\\a.txt", u"D:\\a.txt", MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(other.readFile(u"D:\\a.txt"), "a");
}

TEST_F(FileApiTest, DeniedPathsAnswerAccessDenied) {
    host.writeFile(u"C:\\Locked\\in.txt", "x");
    // The denied path is given in lower case and still matches "C:\LOCKED\in.txt".
    host.addSetting("faults", "path_deny", "c:\\locked");
    EXPECT_EQ(open(u"C:\\LOCKED\\in.txt", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(u"C:\\Locked\\in.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CreateDirectoryW(u"C:\\Locked\\New", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(_wopen(u"C:\\Locked\\in.txt", _O_RDONLY), -1);
    // "C:\LockedNot" shares the text "C:\Locked" but is not under that folder, so it is allowed.
    EXPECT_TRUE(CreateDirectoryW(u"C:\\LockedNot", nullptr));
}

// Settings are kept between calls; an edit of settings.ini, in place or by putting a new file in its place, is seen
// by the very next call, in a forked child as in its parent.
TEST_F(FileApiTest, SettingsEditsAreSeenByTheNextCall) {
    host.writeFile(u"C:\\Locked\\in.txt", "x");
    const std::string settings = host.dir() + "/settings.ini";
    std::string original;
    ASSERT_TRUE(vantu::host::readWholeFile(settings, original));
    // The denied variant is the original settings plus one path_deny entry, serialized back to
    // text.
    auto withFault = vantu::host::HostSettings::parse(original);
    withFault.add("faults", "path_deny", "C:\\Locked");
    const std::string denied = withFault.serialize();
    // Rewrites the same file in place.
    auto writeInPlace = [&](const std::string& text) { std::ofstream(settings, std::ios::trunc) << text; };
    // Writes a new file and renames it over settings.ini, so a different file takes the name.
    auto putInPlace = [&](const std::string& text) {
        std::ofstream(settings + ".new") << text;
        ASSERT_EQ(std::rename((settings + ".new").c_str(), settings.c_str()), 0);
    };
    // A successful open counts as not denied after its handle is closed; any failure other than
    // ERROR_ACCESS_DENIED also counts as not denied.
    auto isDenied = [] {
        HANDLE file = CreateFileW(u"C:\\Locked\\in.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) return !CloseHandle(file);
        return GetLastError() == ERROR_ACCESS_DENIED;
    };

    // The unedited settings deny nothing.
    ASSERT_FALSE(isDenied());
    writeInPlace(denied);
    EXPECT_TRUE(isDenied());
    writeInPlace(original);
    EXPECT_FALSE(isDenied());
    putInPlace(denied);
    EXPECT_TRUE(isDenied());
    putInPlace(original);
    EXPECT_FALSE(isDenied());
    // Leaves the fault in place before forking, so the child starts from a denying state.
    putInPlace(denied);
    EXPECT_TRUE(isDenied());

    // The child's edit is seen by the child and by its parent: the child does not take the parent's notices.
    vantu::test::ChildProcess child([&](vantu::test::ChildChannel&) {
        // The child answers 1 if it misses the inherited fault, 2 if its own restore is not seen,
        // and 0 otherwise.
        if (!isDenied()) return 1;
        putInPlace(original);
        return isDenied() ? 2 : 0;
    });
    EXPECT_EQ(child.wait(), 0);
    // The parent sees the restore the child made.
    EXPECT_FALSE(isDenied());
}

TEST_F(FileApiTest, FullPathCurrentFolderAndTempNames) {
    // Relative paths below resolve from C:\Windows.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Windows"));
    WCHAR buffer[MAX_PATH];
    LPWSTR part = nullptr;
    // ".." climbs to C:\, giving "C:\Setup\Install.exe", 20 characters without the terminator, and
    // part points at "Install.exe".
    EXPECT_EQ(GetFullPathNameW(u"..\\Setup\\Install.exe", MAX_PATH, buffer, &part), 20u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\Setup\\Install.exe");
    EXPECT_EQ(std::u16string(part), u"Install.exe");
    // "C:\dir\" is 7 characters; ending in a separator, it has no file part, so part is null.
    EXPECT_EQ(GetFullPathNameW(u"C:\\dir\\", MAX_PATH, buffer, &part), 7u);
    EXPECT_EQ(part, nullptr);
    // A 4-character buffer is too small for "C:\dir\x", so the call returns the 9 characters it
    // needs with the terminator.
    EXPECT_EQ(GetFullPathNameW(u"C:\\dir\\x", 4, buffer, &part), 9u);
    // 10 is the length of "C:\Windows".
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buffer), 10u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\Windows");

    // 16 is the length of "C:\Windows\Temp\", trailing separator included.
    EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 16u);
    // Unique value 0 lets the call pick the number and create the file; the buffer serves as both
    // the folder and the result.
    UINT n = GetTempFileNameW(buffer, u"vpkx", 0, buffer);
    ASSERT_NE(n, 0u);
    EXPECT_NE(GetFileAttributesW(buffer), INVALID_FILE_ATTRIBUTES);
    // Only the first three characters of the prefix appear in the name.
    EXPECT_TRUE(std::u16string(buffer).starts_with(u"C:\\Windows\\Temp\\vpk"));
    EXPECT_TRUE(std::u16string(buffer).ends_with(u".TMP"));
}

TEST_F(FileApiTest, LongPathNamesAreTheDisksSpellingOfExistingPaths) {
    host.writeFile(u"C:\\Data\\Sub Folder\\Report.TXT", "x");
    // "sub folder" below resolves from here.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\data"));
    WCHAR buffer[MAX_PATH];
    struct Case {
        const char16_t* path;
        const char16_t* found;  // null: the path does not exist
    } cases[] = {
        {u"c:\\DATA\\sub folder\\report.txt", u"C:\\Data\\Sub Folder\\Report.TXT"},
        {u"C:\\Data\\Sub Folder\\..", u"C:\\Data"},
        {u"sub folder", u"C:\\Data\\Sub Folder"},
        {u"c:\\", u"C:\\"},
        {u"C:\\Data\\Missing", nullptr},
        {u"C:\\Data\\Missing\\Report.TXT", nullptr},
    };
    for (const auto& c : cases) {
        SetLastError(ERROR_SUCCESS);
        // The result is the spelling on disk, whatever case the argument used.
        DWORD n = GetLongPathNameW(c.path, buffer, MAX_PATH);
        // A path with any missing part gives 0 and sets some error.
        if (c.found == nullptr) {
            EXPECT_EQ(n, 0u) << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
            EXPECT_NE(GetLastError(), ERROR_SUCCESS);
            continue;
        }
        EXPECT_EQ(std::u16string(buffer, n), c.found);
    }
    // Too small a buffer (or none) gives the size the path needs with its terminator.
    const char16_t* path = u"c:\\data\\sub folder";
    // "C:\Data\Sub Folder" is 18 characters, so a null buffer or one of 18 gets 19, and one of 19
    // gets the length 18.
    EXPECT_EQ(GetLongPathNameW(path, nullptr, 0), 19u);
    EXPECT_EQ(GetLongPathNameW(path, buffer, 18), 19u);
    EXPECT_EQ(GetLongPathNameW(path, buffer, 19), 18u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\Data\\Sub Folder");
    // A null path is an invalid parameter.
    EXPECT_EQ(GetLongPathNameW(nullptr, buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FileApiTest, CrtDescriptorsAndStatus) {
    // Created or truncated, opened for reading and writing in binary mode.
    int fd = _wopen(u"C:\\crt.bin", _O_BINARY | _O_CREAT | _O_TRUNC | _O_RDWR, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_write(fd, "abcdef", 6), 6);
    // From offset 1 a 3-byte read gives "bcd" and leaves the position at 4.
    EXPECT_EQ(_lseeki64(fd, 1, _SEEK_SET), 1);
    char buffer[4];
    EXPECT_EQ(_read(fd, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "bcd");
    EXPECT_EQ(_telli64(fd), 4);
    // Shrinks the 6-byte file to 2 bytes.
    EXPECT_EQ(_chsize_s(fd, 2), 0);
    EXPECT_EQ(_filelengthi64(fd), 2);
    EXPECT_EQ(_close(fd), 0);
    struct _stat64 st;
    ASSERT_EQ(_wstat64(u"c:\\CRT.BIN", &st), 0);
    EXPECT_EQ(st.st_size, 2);
    EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFREG);
    EXPECT_EQ(_wstat64(u"C:\\Windows", &st), 0);
    EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFDIR);
    // A folder path with a trailing separator fails stat, yet the root "C:\" with its separator
    // succeeds.
    EXPECT_EQ(_wstat64(u"C:\\Windows\\", &st), -1);
    EXPECT_EQ(_wstat64(u"C:\\", &st), 0);
    EXPECT_EQ(_wstat64(u"C:\\none", &st), -1);
    EXPECT_EQ(_wopen(u"C:\\none", _O_RDONLY), -1);
    // A missing file sets ENOENT; a '|' in the name sets EINVAL.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(_wopen(u"C:\\a|b", _O_RDONLY), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(FileApiTest, DrivesTypesAndFreeSpace) {
    vantu::host::HostOptions options;
    // Adds D: as a CD-ROM and E: as removable beside C:.
    options.extraDrives = {{'D', "cdrom"}, {'E', "removable"}};
    vantu::test::TestHost drives(options);
    // Bit n stands for the letter 'A' + n, so C:, D: and E: set bits 2, 3 and 4.
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 4));
    EXPECT_EQ(GetDriveTypeW(u"C:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeW(u"c:"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeW(u"D:\\"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeW(u"E:"), DRIVE_REMOVABLE);
    // F: does not exist, so it has no root.
    EXPECT_EQ(GetDriveTypeW(u"F:\\"), DRIVE_NO_ROOT_DIR);
    // A null root is accepted and answers as C: does.
    EXPECT_EQ(GetDriveTypeW(nullptr), DRIVE_FIXED);

    ULARGE_INTEGER available{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\", &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_GE(free.QuadPart, available.QuadPart);
    // A CD-ROM drive is read-only: none of it is free, whatever the folder under it has.
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"D:\\", &available, &total, &free));
    EXPECT_EQ(available.QuadPart, 0u);
    EXPECT_EQ(free.QuadPart, 0u);
    EXPECT_GT(total.QuadPart, 0u);
    // Settings override C:'s sizes, and a path under the drive answers for the whole drive:
    // available and free both become 1 MiB of an 8 MiB total.
    drives.setSetting("drives", "C.free", "1048576");
    drives.setSetting("drives", "C.total", "8388608");
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\Windows", &available, &total, &free));
    EXPECT_EQ(available.QuadPart, 1048576u);
    EXPECT_EQ(free.QuadPart, 1048576u);
    EXPECT_EQ(total.QuadPart, 8388608u);
    // A missing drive fails with ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(GetDiskFreeSpaceExW(u"F:\\", &available, &total, &free));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    DWORD flags = 0;
    WCHAR system[16];
    // Only the flags and the file-system name are asked for; the volume name is skipped with a
    // null buffer of size 0.
    ASSERT_TRUE(GetVolumeInformationW(u"C:\\", nullptr, 0, nullptr, nullptr, &flags, system, 16));
    EXPECT_EQ(std::u16string(system), u"NTFS");
    EXPECT_TRUE(flags & FILE_CASE_PRESERVED_NAMES);
    EXPECT_TRUE(flags & FILE_UNICODE_ON_DISK);
}

TEST_F(FileApiTest, ShellFoldersOfTheHostVersion) {
    WCHAR path[MAX_PATH];
    LPITEMIDLIST list = nullptr;
    // The startup folder comes as an item list, is turned into a path, and the list is then freed
    // with the shell allocator.
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_STARTUP, &list), S_OK);
    ASSERT_TRUE(SHGetPathFromIDListW(list, path));
    LPMALLOC allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    allocator->Free(list);
    EXPECT_EQ(std::u16string(path),
              u"C:\\Users\\User\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
    // The folder exists on the host as well as being named.
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_STARTUP, FALSE));
    EXPECT_EQ(std::u16string(path), u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
    EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, 0x7f, &list), E_INVALIDARG);

    // A host reporting Windows version 5.1 places the profile under "Documents and Settings".
    vantu::host::HostOptions xp;
    xp.windows = "5.1";
    vantu::test::TestHost old(xp);
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::u16string(path), u"C:\\Documents and Settings\\User");
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
