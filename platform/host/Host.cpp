#include "platform/host/Host.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace vantu::host {

std::optional<std::string> Host::root() {
    const char* value = std::getenv("VANTU_HOST");
    if (value == nullptr || *value == 0) return std::nullopt;
    std::string r(value);
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    if (!isHost(r)) return std::nullopt;
    return r;
}

bool Host::isHost(const std::string& folder) {
    struct stat st {};
    return ::stat((folder + "/settings.ini").c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::stat((folder + "/drives").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Host::requireRoot() {
    auto r = root();
    if (!r) throw HostError("VANTU_HOST is not set or names no host: no simulated Windows host to act on");
    return *r;
}

std::string Host::path(std::string_view relative) {
    std::string r = requireRoot();
    if (!relative.empty()) {
        r += '/';
        r += relative;
    }
    return r;
}

std::string Host::driveDir(char letter) {
    return path("drives/") + static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

bool makeDirectories(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash))) return false;
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace vantu::host
