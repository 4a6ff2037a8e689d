#include "platform/ui/wm/HostWindows.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/host/Host.h"
#include "platform/host/HostFiles.h"
#include "platform/host/Utf.h"
#include "platform/proc/HostProcesses.h"
#include "platform/proc/TableFile.h"

namespace vantu::ui {

using vantu::proc::HostProcesses;
using vantu::proc::TableFile;

namespace {

// The host folder whose windows/ folder holds the records.
std::optional<std::string> windowsDir() { return vantu::host::Host::root(); }

TableFile windowsTable(const std::string& root, std::string name) {
    return TableFile(root, "windows", std::move(name));
}

struct Self {
    int pid;
    uint64_t start;
};

// A process's start time never changes: read once, and again only in a forked child (another pid).
Self self() {
    static auto* mu = new std::mutex();
    static Self known{0, 0};
    const int pid = ::getpid();
    std::lock_guard lk(*mu);
    if (known.pid != pid || known.start == 0) known = {pid, HostProcesses::startTimeOf(pid)};
    return known;
}

std::string recordName(int pid, uint64_t start) { return std::to_string(pid) + "-" + std::to_string(start) + ".tab"; }

bool alive(int pid, uint64_t start) {
    bool ended = true;
    uint64_t now = HostProcesses::startTimeOf(pid, &ended);
    return now != 0 && now == start && !ended;
}

HWND handleFor(int pid, uintptr_t handle) {
    if (pid == ::getpid()) return reinterpret_cast<HWND>(handle);
    return reinterpret_cast<HWND>((static_cast<uintptr_t>(static_cast<uint32_t>(pid)) << 32) | (handle & 0xFFFFFFFF));
}

bool parseNumber(const std::string& text, uint64_t& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "<pid>-<start>.tab"
bool parseRecordName(const std::string& name, int& pid, uint64_t& start) {
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".tab") != 0) return false;
    size_t dash = name.find('-');
    if (dash == std::string::npos) return false;
    uint64_t p = 0;
    if (!parseNumber(name.substr(0, dash), p) || p == 0 || p > 0x7FFFFFFF) return false;
    if (!parseNumber(name.substr(dash + 1, name.size() - 4 - dash - 1), start)) return false;
    pid = static_cast<int>(p);
    return true;
}

std::mutex& publishMutex() {
    static auto* mu = new std::mutex();
    return *mu;
}

// This process's table, kept open and rewritten in place under an exclusive lock of the file, which readers take
// shared: a dialog changes it several times as it opens and closes, and a temporary, a rename and a sweep of the
// folder for each change cost more than the change.
struct OwnTable {
    std::string root;
    std::string name;
    vantu::host::UniqueFd fd;
};

OwnTable& ownTable() {
    static auto* table = new OwnTable;  // used by threads that may outlive static destruction
    return *table;
}

// Holds an exclusive or shared lock of an open table file for its lifetime, when it can be had soon: its holders
// keep it for one write or one read, and a lock any reader of the file may take must not stop a program for long.
class TableLock {
public:
    TableLock(int fd, int kind) : fd_(fd) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
        for (int attempt = 0;; ++attempt) {
            if (::flock(fd_, kind | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return;
            if (attempt < 16)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    ~TableLock() {
        if (held_) ::flock(fd_, LOCK_UN);
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// False when the table's lock could not be had (nothing written then) or the write failed.
bool rewrite(int fd, const std::string& text) {
    TableLock hold(fd, LOCK_EX);
    if (!hold.held()) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

// The rows of another process's table, read whole under its shared lock (without it, when another holds the lock
// on: the table is then read as it stands).
std::vector<TableFile::Row> readTable(const vantu::host::HostDir& folder, const std::string& name) {
    vantu::host::UniqueFd fd(folder.openFile(name, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return {};
    TableLock hold(fd.get(), LOCK_SH);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return TableFile::parse(text);
}

}  // namespace

void HostWindows::publish(const std::vector<PublishedWindow>& windows) {
    auto dir = windowsDir();
    if (!dir) return;
    std::lock_guard lk(publishMutex());
    Self me = self();
    const std::string name = recordName(me.pid, me.start);
    OwnTable& own = ownTable();
    // Another host, or a forked child (another name): its table is its own.
    if (own.root != *dir || own.name != name) {
        own.fd.reset();
        own.root = *dir;
        own.name = name;
    }
    if (windows.empty()) {
        own.fd.reset();
        windowsTable(*dir, name).remove();
        return;
    }
    // A table removed meanwhile (the host's windows folder cleared) is made anew.
    struct stat st {};
    if (own.fd.valid() && (::fstat(own.fd.get(), &st) != 0 || st.st_nlink == 0)) own.fd.reset();
    if (!own.fd.valid())
        own.fd.reset(vantu::host::HostDir::open(*dir, "windows", true).openFile(name, O_RDWR | O_CREAT | O_CLOEXEC));
    if (!own.fd.valid()) return;
    std::vector<TableFile::Row> rows;
    for (const auto& w : windows)
        rows.push_back({std::to_string(w.handle), vantu::host::toUtf8(w.className), vantu::host::toUtf8(w.title)});
    if (rewrite(own.fd.get(), TableFile::text(rows))) return;
    // The lock held on (by whoever can read the file): the table is replaced whole instead, and its new file kept
    // open from the next change on.
    own.fd.reset();
    windowsTable(*dir, name).write(rows, false);
}

std::vector<HostWindow> HostWindows::others() {
    std::vector<HostWindow> out;
    auto dir = windowsDir();
    if (!dir) return out;
    const auto folder = vantu::host::HostDir::open(*dir, "windows", false);
    int own = ::getpid();
    for (const std::string& name : folder.names()) {
        int pid = 0;
        uint64_t start = 0;
        if (!parseRecordName(name, pid, start) || pid == own) continue;
        if (!alive(pid, start)) {
            folder.remove(name);
            continue;
        }
        for (const auto& row : readTable(folder, name)) {
            uint64_t handle = 0;
            if (row.size() != 3 || !parseNumber(row[0], handle) || handle == 0 || handle > 0xFFFFFFFF) continue;
            out.push_back(
                {handleFor(pid, handle), vantu::host::fromUtf8(row[1]), vantu::host::fromUtf8(row[2]), start});
        }
    }
    return out;
}

namespace {

std::string inboxName(int pid, uint64_t start) { return std::to_string(pid) + "-" + std::to_string(start) + ".inbox"; }

}  // namespace

bool HostWindows::deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto window = findForeign(hwnd);
    auto dir = windowsDir();
    if (!window || !dir) return false;
    const int pid = static_cast<int>(reinterpret_cast<uintptr_t>(hwnd) >> 32);
    const uintptr_t handle = reinterpret_cast<uintptr_t>(hwnd) & 0xFFFFFFFF;
    TableFile inbox = windowsTable(*dir, inboxName(pid, window->ownerStart));
    TableFile::Lock lock(inbox);
    return inbox.append({std::to_string(handle), std::to_string(message), std::to_string(wParam),
                         std::to_string(static_cast<int64_t>(lParam))});
}

std::vector<DeliveredMessage> HostWindows::takeDelivered() {
    std::vector<DeliveredMessage> out;
    auto dir = windowsDir();
    if (!dir) return out;
    Self me = self();
    TableFile inbox = windowsTable(*dir, inboxName(me.pid, me.start));
    std::vector<TableFile::Row> rows;
    {
        TableFile::Lock lock(inbox);
        rows = inbox.read();
        if (rows.empty()) return out;
        inbox.remove();
    }
    for (const auto& row : rows) {
        uint64_t handle = 0, message = 0, wParam = 0;
        int64_t lParam = 0;
        if (row.size() != 4 || !parseNumber(row[0], handle) || !parseNumber(row[1], message) ||
            !parseNumber(row[2], wParam))
            continue;
        auto [end, error] = std::from_chars(row[3].data(), row[3].data() + row[3].size(), lParam);
        if (error != std::errc() || end != row[3].data() + row[3].size()) continue;
        out.push_back({reinterpret_cast<HWND>(static_cast<uintptr_t>(handle)), static_cast<UINT>(message),
                       static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)});
    }
    return out;
}

bool HostWindows::isForeign(HWND hwnd) {
    uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
    int pid = static_cast<int>(value >> 32);
    return pid != 0 && pid != ::getpid();
}

std::optional<HostWindow> HostWindows::findForeign(HWND hwnd) {
    if (!isForeign(hwnd)) return std::nullopt;
    for (auto& w : others())
        if (w.hwnd == hwnd) return w;
    return std::nullopt;
}

namespace {

constexpr size_t kActivationDepth = 16;

struct Activation {
    uint64_t pid = 0;
    uint64_t start = 0;
    uint64_t handle = 0;
};

std::vector<Activation> readActivations(const TableFile& table) {
    std::vector<Activation> out;
    for (const auto& row : table.read()) {
        Activation a;
        if (row.size() != 3 || !parseNumber(row[0], a.pid) || !parseNumber(row[1], a.start) ||
            !parseNumber(row[2], a.handle) || a.pid == 0 || a.pid > 0x7FFFFFFF || a.handle > 0xFFFFFFFF)
            continue;
        out.push_back(a);
    }
    return out;
}

}  // namespace

bool HostWindows::setForeground(HWND hwnd) {
    auto dir = windowsDir();
    Activation now;
    now.handle = reinterpret_cast<uintptr_t>(hwnd);
    if (isForeign(hwnd)) {
        // The owner's start time comes from its record, so a later process with the same pid is never taken for it.
        auto window = findForeign(hwnd);
        if (!window) return false;
        now.pid = now.handle >> 32;
        now.handle &= 0xFFFFFFFF;
        now.start = window->ownerStart;
    } else {
        Self me = self();
        now.pid = static_cast<uint64_t>(me.pid);
        now.start = me.start;
    }
    if (!dir) return true;
    TableFile table = windowsTable(*dir, "foreground.tab");
    TableFile::Lock lock(table);
    std::vector<TableFile::Row> rows = {
        {std::to_string(now.pid), std::to_string(now.start), std::to_string(now.handle)}};
    for (const auto& a : readActivations(table)) {
        if (rows.size() == kActivationDepth) break;
        if ((a.pid == now.pid && a.handle == now.handle) || !alive(static_cast<int>(a.pid), a.start)) continue;
        rows.push_back({std::to_string(a.pid), std::to_string(a.start), std::to_string(a.handle)});
    }
    table.write(rows, false);
    return true;
}

std::optional<HWND> HostWindows::foreground(const std::function<bool(HWND)>& ownExists) {
    auto dir = windowsDir();
    if (!dir) return std::nullopt;
    TableFile table = windowsTable(*dir, "foreground.tab");
    struct stat st {};
    if (!vantu::host::HostDir::open(*dir, "windows", false).stat(table.name(), st)) return std::nullopt;
    std::vector<Activation> activations;
    {
        TableFile::Lock lock(table);
        activations = readActivations(table);
    }
    std::optional<std::vector<HostWindow>> foreign;
    for (const auto& a : activations) {
        if (!alive(static_cast<int>(a.pid), a.start)) continue;
        HWND hwnd = handleFor(static_cast<int>(a.pid), static_cast<uintptr_t>(a.handle));
        if (!isForeign(hwnd)) {
            if (ownExists(hwnd)) return hwnd;
            continue;
        }
        if (!foreign) foreign = others();
        for (const auto& w : *foreign)
            if (w.hwnd == hwnd) return hwnd;
    }
    return nullptr;
}

}  // namespace vantu::ui
