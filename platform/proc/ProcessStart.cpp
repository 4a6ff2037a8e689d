/*
 * Turns a Windows program name or command line into a host file through PathMap, then starts it
 * through HostProcesses. The spawn request carries the host folder, the split arguments and
 * VANTU_* variables. The started process reads VANTU_IMAGE back in ownImage() to learn its own
 * Windows path. A start is written to the journal only after the spawn succeeds.
 */
#include "platform/proc/ProcessStart.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/host/Host.h"
#include "platform/host/PathMap.h"
#include "platform/host/ProgramFile.h"
#include "platform/host/Utf.h"
#include "platform/proc/CommandLine.h"
#include "platform/proc/HostProcesses.h"
#include "platform/proc/ProcessJournal.h"

namespace vantu::proc {
namespace {

namespace fs = std::filesystem;
using host::PathMap;
using host::toUtf8;

constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kDirectory = 267;

// Windows path of the running program: given by the starter, else the reverse map of the executable.
std::optional<std::u16string> ownImage() {
    // Set for every program startProgram launches, so the reverse map of the executable is needed
    // only for a process started some other way.
    if (const char* v = std::getenv("VANTU_IMAGE"); v && *v) return host::fromUtf8(v);
    const std::string exe = host::programFile();
    if (exe.empty()) return std::nullopt;
    return PathMap::toWindows(exe);
}

std::u16string folderOf(const std::u16string& path) {
    // For u"C:\\Apps\\tool.exe" this gives u"C:\\Apps"; a path with no backslash gives an empty
    // folder, which resolve() skips.
    size_t pos = path.find_last_of(u'\\');
    return pos == std::u16string::npos ? std::u16string() : path.substr(0, pos);
}

// An existing file at a Windows path: 0, its host file and its full Windows path.
uint32_t existingFile(const std::u16string& path, std::string& hostFile, std::u16string& full) {
    DWORD e = PathMap::toHost(path, hostFile, &full);
    // A path PathMap cannot map returns its error unchanged.
    if (e != 0) return e;
    std::error_code ec;
    if (fs::is_regular_file(hostFile, ec)) return 0;
    // A missing file in an existing folder is "file not found"; a missing folder is "path not
    // found".
    return fs::is_directory(fs::path(hostFile).parent_path(), ec) ? kFileNotFound : kPathNotFound;
}

uint32_t resolve(const std::u16string& name, std::string& hostFile, std::u16string& full) {
    std::u16string withExe = withExeExtension(name);
    // A name containing a separator or drive colon is taken as a path and is never searched for.
    if (withExe.find_first_of(u"\\/:") != std::u16string::npos) return existingFile(withExe, hostFile, full);
    std::vector<std::u16string> folders;
    // Search order: the running program's folder, then the current directory, the system directory
    // and the Windows directory; the first existing file wins.
    if (auto image = ownImage()) folders.push_back(folderOf(*image));
    folders.push_back(PathMap::currentDirectory());
    folders.push_back(systemDirectory());
    folders.push_back(windowsDirectory());
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        if (existingFile(folder + u"\\" + withExe, hostFile, full) == 0) return 0;
    }
    // Failing every folder always gives file-not-found, whatever each folder's own error was.
    return kFileNotFound;
}

}  // namespace

std::u16string windowsDirectory() {
    // A main drive of 'C' gives u"C:\\Windows".
    return std::u16string(1, static_cast<char16_t>(PathMap::mainDrive())) + u":\\Windows";
}

std::u16string systemDirectory() { return windowsDirectory() + u"\\System32"; }

uint32_t resolveProgram(const std::u16string& name, std::u16string& windowsPath) {
    std::string hostFile;
    return resolve(name, hostFile, windowsPath);
}

uint32_t startProgram(const StartRequest& req, StartResult& result) {
    auto root = host::Host::root();
    if (!root) return kPathNotFound;
    if (req.applicationName.empty() && req.commandLine.empty()) return kInvalidParameter;

    std::string hostFile;
    std::u16string image;
    uint32_t error = kFileNotFound;
    if (!req.applicationName.empty()) {
        error = existingFile(req.applicationName, hostFile, image);
    } else {
        // None found: the error of the first token alone.
        bool first = true;
        for (const auto& candidate : imageCandidates(req.commandLine)) {
            uint32_t e = resolve(candidate, hostFile, image);
            // The first candidate's error is kept unless a later one resolves: if "C:\\Program"
            // and "C:\\Program Files\\a.exe" both fail, the first one's error is returned.
            if (first || e == 0) error = e;
            first = false;
            if (e == 0) break;
        }
    }
    if (error != 0) return error;

    SpawnRequest spawn;
    spawn.file = hostFile;
    spawn.image = toUtf8(image);
    if (req.hasCurrentDirectory) {
        std::string hostFolder;
        // A given folder is only mapped, not checked for existence, unlike the inherited folder
        // below.
        if (PathMap::toHost(req.currentDirectory, hostFolder) != 0) return kDirectory;
        spawn.folder = hostFolder;
    } else {
        // The starter's current folder, when it lies in the host.
        std::string hostFolder;
        std::error_code ec;
        if (PathMap::toHost(PathMap::currentDirectory(), hostFolder) == 0 && fs::is_directory(hostFolder, ec))
            spawn.folder = hostFolder;
    }
    // Without a command line the quoted image path becomes the line, so the first argument is the
    // program itself.
    std::u16string line = req.commandLine.empty() ? quoteArgument(image) : req.commandLine;
    for (const auto& a : splitArguments(line)) spawn.argv.push_back(toUtf8(a));
    spawn.env = {{"VANTU_HOST", *root},
                 {"VANTU_IMAGE", toUtf8(image)},
                 {"VANTU_CMDLINE", toUtf8(line)},
                 {"VANTU_INTEGRITY", req.integrity},
                 {"VANTU_SHOW", std::to_string(req.showWindow)},
                 {"VANTU_SERVICE", req.service}};
    // Only "high" and "system" integrity keep the starter's identity; any other value, empty
    // included, drops to the invoking user.
    spawn.dropToInvokingUser = req.integrity != "high" && req.integrity != "system";
    std::string standin;
    if (PathMap::toHost(systemDirectory() + u"\\standin.exe", standin) == 0) spawn.standin = standin;

    HostProcesses procs(*root);
    int pid = 0;
    uint64_t startTime = 0;
    error = procs.spawn(spawn, pid, &startTime);
    // A failed spawn records nothing in the journal.
    if (error != 0) return error;

    JournalEntry entry;
    entry.pid = pid;
    entry.parentPid = ::getpid();
    entry.image = spawn.image;
    // journalLine, when given, replaces the command line in the journal only; the spawned
    // arguments still come from line.
    entry.commandLine = toUtf8(req.journalLine.empty() ? req.commandLine : req.journalLine);
    entry.folder = req.hasCurrentDirectory ? toUtf8(req.currentDirectory) : "";
    entry.showWindow = req.showWindow;
    entry.how = req.how;
    entry.integrity = req.integrity;
    entry.priority = req.priority;
    // Recorded after the spawn so the real pid is known; later wait, priority and exit rows attach
    // to this entry.
    ProcessJournal(*root).recordStart(entry);

    result.root = *root;
    result.pid = pid;
    result.startTime = startTime;
    result.image = image;
    return 0;
}

}  // namespace vantu::proc
