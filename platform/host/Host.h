#pragma once

// The simulated Windows host: a folder named by VANTU_HOST holding the machine's drives, registry hives,
// named-mutex lock files, logs and settings. Every platform service finds its files through this class.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantu::host {

class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host folder as found by Host: its path and a descriptor (O_PATH) of the very folder whose marks were checked.
class HostFolder {
public:
    HostFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~HostFolder();
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    const std::string& path() const { return path_; }
    int fd() const { return fd_; }

private:
    std::string path_;
    int fd_;
};

class Host {
public:
    // The host folder from VANTU_HOST, or nothing when the variable is unset or empty or names no host: a folder
    // without the host's marks (settings.ini and drives/) is never written to, so a wrong VANTU_HOST or a host
    // removed meanwhile gets nothing created in it. The marks are checked when a folder is first taken as the host;
    // after that one stat, or a trusted path, tells that the path still names that same folder.
    static std::optional<std::string> root();
    // As root(), with the folder's descriptor; nullptr when there is no host.
    static std::shared_ptr<const HostFolder> folder();
    static bool isHost(const std::string& folder);
    // As root(), but throws HostError when no host is set.
    static std::string requireRoot();
    // A path below the host folder ("drives/C", "log/trace.log"); throws HostError when no host is set.
    static std::string path(std::string_view relative);

    static std::string settingsPath() { return path("settings.ini"); }
    static std::string drivesDir() { return path("drives"); }
    static std::string driveDir(char letter);
    static std::string registryDir() { return path("registry"); }
    static std::string mutexDir() { return path("mutex"); }
    static std::string logDir() { return path("log"); }
    // The debug trace (OutputDebugStringW), the process journal and the dialog transcript.
    static std::string tracePath() { return path("log/trace.log"); }
    static std::string journalPath() { return path("log/journal.log"); }
    static std::string transcriptPath() { return path("transcript.txt"); }
    // Stores of the service control manager and the firewall.
    static std::string servicesDir() { return path("services"); }
    static std::string firewallDir() { return path("firewall"); }
};

// Creates a folder and its missing parents; false when that fails.
bool makeDirectories(const std::string& path);

}  // namespace vantu::host
