/*
 * Whole-file helpers over plain paths, for use where no HostDir is open: one builds the new
 * content in a uniquely named temporary before renaming it over the target, the other gathers a
 * file into a string.
 */
#include "platform/host/FileStamp.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/host/HostFiles.h"

namespace vantu::host {

bool writeFileAtomically(const std::string& path, const std::string& content) {
    static std::atomic<unsigned> counter{0};
    // The pid and a per-process counter keep concurrent writers apart; e.g. pid 412's third call
    // writes "<path>.tmp.412.2".
    std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeFully(fd, content);
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    // Any failure removes the temporary, leaving the target's old content.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool readWholeFile(const std::string& path, std::string& content) {
    content.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupting the read retries it instead of failing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace vantu::host
