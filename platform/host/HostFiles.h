#pragma once

// The host's own files (log/, registry/, mutex/, processes/, windows/, services/, firewall/, settings.ini ...):
// each folder is reached beneath the host folder's descriptor, one component at a time with no link followed, and
// each file in it is named by one component and opened without following a link. A link planted among them is
// refused (ELOOP), a file of more than one link or of another kind is never written, so nothing the host keeps for
// itself is read or written outside the host folder.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace vantu::host {

class HostFolder;

// An owned descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

class HostDir {
public:
    HostDir() = default;
    // The folder `relative` of the host ("" the host folder itself, "log", "registry"); missing folders are made
    // when `create`. Invalid when a component is a link or no folder, ".." or "." appear, or making one fails.
    static HostDir open(const HostFolder& host, std::string_view relative, bool create);
    // Of the host folder at `root`: the current host's held descriptor when it is that folder, else `root` opened.
    static HostDir open(const std::string& root, std::string_view relative, bool create);
    // Of the current host (invalid when there is none).
    static HostDir current(std::string_view relative, bool create);

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // A sub-folder by one name, made when missing and `create`.
    HostDir sub(std::string_view name, bool create) const;

    // A file of the folder by one name; -1 and errno on failure. Never through a link (ELOOP); never blocks on a
    // FIFO; anything but a regular file is refused (EINVAL), and a file for writing must have one link (EMLINK).
    int openFile(std::string_view name, int flags, mode_t mode = 0644) const;
    // The status of the name itself (a link is not followed); false when missing.
    bool stat(std::string_view name, struct stat& st) const;
    // The whole content of a regular file; false when missing or unreadable.
    bool read(std::string_view name, std::string& content) const;
    // Writes the whole file through a temporary "<name>.tmp.<pid>.<n>" and a rename, so readers and a writer that
    // crashes see the old or the new content; durable: flushed before the rename.
    bool replace(std::string_view name, std::string_view content, bool durable = false) const;
    // Appends data in one write (whole lines of concurrent writers stay whole).
    bool append(std::string_view name, std::string_view data, mode_t mode = 0644) const;
    bool remove(std::string_view name) const;
    bool rename(std::string_view from, std::string_view to) const;
    // The names in the folder ("." and ".." left out), empty when it cannot be listed.
    std::vector<std::string> names() const;
    // Removes the temporaries replace() left behind when their writer was killed before its rename: those of the
    // file `of` (of every file when empty) whose writing process is gone, or every one when `all` (the caller
    // holds the lock every writer of the file holds).
    void sweepTemporaries(std::string_view of = {}, bool all = false) const;

    // True for one plain path component (no '/', not "", "." or "..").
    static bool isName(std::string_view name);

private:
    explicit HostDir(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

// Writes the whole buffer, retrying short writes; false on an error (errno is then the write's, or unchanged when
// the write wrote nothing). *written, when given, counts the bytes written either way.
bool writeFully(int fd, std::string_view data, size_t* written = nullptr);

// Copies what is left to read of one descriptor to the other, retrying short writes; false on an error of either.
// The callers open both ends (that is where confinement and link rules apply).
bool copyFully(int from, int to);

}  // namespace vantu::host
