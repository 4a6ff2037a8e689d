#pragma once

// What the database library needs from the OS besides SQLite: database paths handed to SQLite as host files,
// the share rules Windows applies to open files (a file another program holds open is not moved over or away,
// a file opened without sharing refuses a second opener), and record files only their owner can read.

#include <cstdio>
#include <memory>
#include <string>

#include "platform/base/WinTypes.h"

namespace vantu::db {

// The host file of a Windows path for SQLite; false when the path is refused or its drive is missing.
bool hostFilePath(const WCHAR* windowsPath, std::string& hostPath);

// Takes the whole-file lock of an open descriptor without waiting: the stand-in of opening a file without
// sharing. False when another open of the file holds it.
bool lockDescriptorExclusive(int fd);

// A hold on a database path for as long as the object lives. Shared holds stand for open connections; an
// exclusive hold is taken by whoever replaces or moves the file and fails while any other hold exists.
class PathHold {
public:
    // Nothing when the path cannot be mapped, or (exclusive) when another hold exists.
    static std::unique_ptr<PathHold> acquire(const WCHAR* windowsPath, bool exclusive);
    ~PathHold();
    PathHold(const PathHold&) = delete;
    PathHold& operator=(const PathHold&) = delete;

private:
    explicit PathHold(int fd) : fd_(fd) {}
    int fd_;
};

// fopen's modes "w", "a+", "r" on a Windows path; a file it creates is readable by its owner only.
FILE* openPrivateFile(const WCHAR* windowsPath, const char* mode);

}  // namespace vantu::db
