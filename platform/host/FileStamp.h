#pragma once

// Identity of a file's current content as far as stat tells it: lets per-process caches notice that another
// process replaced the file (writers rename a new file into place, so the inode changes).

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/HostFiles.h"

namespace vantu::host {

struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;  // moved by every change, times set back by hand included

    static FileStamp of(const struct stat& st) {
        FileStamp s;
        s.exists = true;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        s.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        return s;
    }
    // Of an open file.
    static FileStamp of(int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? of(st) : FileStamp{};
    }
    // Of a file of one of the host's own folders (a link there has the link's stamp, never its target's).
    static FileStamp of(const HostDir& dir, std::string_view name) {
        struct stat st {};
        return dir.stat(name, st) ? of(st) : FileStamp{};
    }
    // The same file (whatever its content by now).
    bool sameFile(const FileStamp& other) const {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
    bool operator==(const FileStamp&) const = default;
};

// Writes a whole file through a temporary beside it and a rename, so readers, and a writer that crashes, leave
// the old or the new content (no fsync: the host need not survive a power cut). For making a host: the files of a
// host in use go through HostDir.
bool writeFileAtomically(const std::string& path, const std::string& content);
// Reads a whole file; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& content);

}  // namespace vantu::host
