#pragma once

// The C run-time library's wide-path calls over host paths. Descriptors are real file descriptors, so _read,
// _write and the seeks are the POSIX ones; text mode is not translated (_O_TEXT behaves as _O_BINARY).
// Failures set errno (ENOENT, EACCES, EEXIST, EINVAL for a refused name...).

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "platform/base/WinTypes.h"

inline constexpr int _O_RDONLY = 0x0000;
inline constexpr int _O_WRONLY = 0x0001;
inline constexpr int _O_RDWR = 0x0002;
inline constexpr int _O_APPEND = 0x0008;
inline constexpr int _O_CREAT = 0x0100;
inline constexpr int _O_TRUNC = 0x0200;
inline constexpr int _O_EXCL = 0x0400;
inline constexpr int _O_TEXT = 0x4000;
inline constexpr int _O_BINARY = 0x8000;
inline constexpr int _S_IREAD = 0x0100;
inline constexpr int _S_IWRITE = 0x0080;
inline constexpr int _S_IFMT = 0xF000;
inline constexpr int _S_IFDIR = 0x4000;
inline constexpr int _S_IFREG = 0x8000;
inline constexpr int _SEEK_SET = 0;
inline constexpr int _SEEK_CUR = 1;
inline constexpr int _SEEK_END = 2;

// The status record: the POSIX one (st_mode, st_size, st_mtime... with the same type bits as Windows).
struct _stat64 : public ::stat {};
struct _stat : public ::stat {};

int _wopen(const WCHAR* path, int flags, int permission = 0);
int _close(int fd);
int _read(int fd, void* buffer, unsigned int count);
int _write(int fd, const void* buffer, unsigned int count);
long _lseek(int fd, long offset, int origin);
int64_t _lseeki64(int fd, int64_t offset, int origin);
int64_t _telli64(int fd);
int64_t _filelengthi64(int fd);
// 0 or an errno value.
int _chsize_s(int fd, int64_t size);
int _chsize(int fd, long size);
int _commit(int fd);

int _wstat(const WCHAR* path, struct _stat* status);
int _wstat64(const WCHAR* path, struct _stat64* status);
int _waccess(const WCHAR* path, int mode);
int _wunlink(const WCHAR* path);
int _wremove(const WCHAR* path);
int _wrename(const WCHAR* oldPath, const WCHAR* newPath);
int _wmkdir(const WCHAR* path);
int _wrmdir(const WCHAR* path);
// Mode as fopen's ("rb", "w+", ...).
FILE* _wfopen(const WCHAR* path, const WCHAR* mode);
