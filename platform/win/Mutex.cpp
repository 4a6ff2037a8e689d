// Kernel mutexes of the stand-in. Ownership is recursive per thread; a named mutex is also owned across
// processes through an exclusive flock on <host>/mutex/<name>.own, and its existence is marked by shared
// flocks on <name>.exist held by every process that has it open.

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/host/Clock.h"
#include "platform/host/FileLock.h"
#include "platform/host/Host.h"
#include "platform/host/HostFiles.h"
#include "platform/host/Utf.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/KernelObject.h"
#include "platform/win/SyncApi.h"

namespace vantu::win {

namespace {

// Tries the flock once without blocking, retrying only when a signal interrupts it; nonzero means
// another descriptor holds a conflicting lock, or the call failed.
int lockNonBlocking(int fd, int op) {
    int rc;
    do {
        rc = ::flock(fd, op | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Letters, digits, '.', '_' and '-' are kept and every other UTF-8 byte becomes %XX, so "a b"
// becomes "a%20b" and no name can reach outside the mutex folder.
std::string encodeName(std::u16string_view name) {
    std::string utf8 = vantu::host::toUtf8(name);
    std::string out;
    for (unsigned char c : utf8) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            static const char* digits = "0123456789ABCDEF";
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    // A file name holds 255 bytes with the ".exist"/".own" endings: a longer encoding keeps its start and adds a
    // digest of the whole name, so distinct names stay distinct files.
    constexpr size_t kLongest = 200;
    // Leaves room for '~' and the 64 hex digits of the SHA-256 digest: 135 kept bytes plus 65 make
    // the 200 limit.
    constexpr size_t kKept = kLongest - 65;
    if (out.size() > kLongest) {
        uint8_t digest[SHA256_DIGEST_SIZE];
        sha256_ctx ctx;
        sha256_init(&ctx);
        sha256_update(&ctx, utf8.size(), reinterpret_cast<const uint8_t*>(utf8.data()));
        sha256_digest(&ctx, sizeof digest, digest);
        const unsigned int size = sizeof digest;
        size_t kept = kKept;
        while (kept > 0 && (out[kept - 1] == '%' || (kept > 1 && out[kept - 2] == '%'))) --kept;
        out.resize(kept);
        out += '~';
        static const char* hex = "0123456789abcdef";
        for (unsigned int i = 0; i < size; ++i) {
            out += hex[digest[i] >> 4];
            out += hex[digest[i] & 15];
        }
    }
    return out;
}

// One mutex as every handle to it shares it. owner_ and count_ give recursive ownership within
// this process and are guarded by mutex_, and cv_ wakes this process's waiters. For a named mutex,
// ownFd_ carries the exclusive lock across processes, held exactly while count_ is above zero.
// existFd_ keeps its shared lock until the core is destroyed.
class MutexCore {
public:
    explicit MutexCore(std::string key) : key_(std::move(key)) {}
    ~MutexCore() {
        if (ownFd_ >= 0) ::close(ownFd_);
        if (existFd_ >= 0) ::close(existFd_);
    }

    // Opens the lock files of a named mutex; false when they cannot be made. `existed` tells whether another
    // process has the mutex open already.
    bool openNamed(const vantu::host::HostDir& dir, const std::string& name, bool& existed) {
        existFd_ = dir.openFile(name + ".exist", O_RDWR | O_CREAT, 0666);
        ownFd_ = dir.openFile(name + ".own", O_RDWR | O_CREAT, 0666);
        if (existFd_ < 0 || ownFd_ < 0) return false;
        // The exclusive lock fails when another process already holds a shared lock on the .exist
        // file, that is, has the mutex open.
        existed = lockNonBlocking(existFd_, LOCK_EX) != 0;
        // Callers hold the creation guard, so turning the exclusive lock into a shared one races with nobody.
        while (::flock(existFd_, LOCK_SH) != 0 && errno == EINTR) {
        }
        return true;
    }

    DWORD acquire(DWORD milliseconds) {
        auto self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(mutex_);
        // The owning thread waits again without blocking; each such wait needs its own
        // ReleaseMutex.
        if (count_ > 0 && owner_ == self) {
            ++count_;
            return WAIT_OBJECT_0;
        }
        bool forever = milliseconds == INFINITE;
        auto deadline =
            forever ? std::chrono::steady_clock::time_point::max() : vantu::host::Clock::deadline(milliseconds);
        for (;;) {
            // Free in this process, then the file lock decides across processes; an unnamed mutex
            // (ownFd_ -1) needs only count_ to be zero.
            if (count_ == 0 && (ownFd_ < 0 || lockNonBlocking(ownFd_, LOCK_EX) == 0)) {
                owner_ = self;
                count_ = 1;
                return WAIT_OBJECT_0;
            }
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return WAIT_TIMEOUT;
            // Another process's release is not signalled here: poll its lock file.
            auto next = count_ == 0 ? now + std::chrono::milliseconds(2) : deadline;
            if (ownFd_ >= 0 && count_ > 0) next = now + std::chrono::milliseconds(50);
            cv_.wait_until(lock, std::min(next, deadline));
        }
    }

    bool release() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the owning thread may release; any other thread, or an unowned mutex, gives false,
        // which ReleaseMutex reports as ERROR_NOT_OWNER.
        if (count_ == 0 || owner_ != std::this_thread::get_id()) return false;
        if (--count_ == 0) {
            owner_ = std::thread::id();
            // The file lock is dropped only at the last release, so other processes see the mutex
            // free only once this thread's recursion is fully unwound.
            if (ownFd_ >= 0) ::flock(ownFd_, LOCK_UN);
            cv_.notify_all();
        }
        return true;
    }

    const std::string& key() const { return key_; }

private:
    std::string key_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread::id owner_;
    int count_ = 0;
    int existFd_ = -1;
    int ownFd_ = -1;
};

std::mutex namedMutex;
// Named cores by their host path, held weakly so a core ends with its last MutexObject; the map is
// never destroyed.
std::map<std::string, std::weak_ptr<MutexCore>>& namedCores() {
    static auto* m = new std::map<std::string, std::weak_ptr<MutexCore>>();
    return *m;
}

class MutexObject : public KernelObject {
public:
    explicit MutexObject(std::shared_ptr<MutexCore> core) : core_(std::move(core)) {}
    DWORD wait(DWORD milliseconds) override { return core_->acquire(milliseconds); }
    MutexCore& core() { return *core_; }

private:
    std::shared_ptr<MutexCore> core_;
};

// The core of a named mutex of the current host: found in this process, or opened from the lock files.
std::shared_ptr<MutexCore> namedCore(std::u16string_view name, bool create, bool& existed) {
    existed = false;
    auto host = vantu::host::Host::folder();
    if (!host) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    const auto dir = vantu::host::HostDir::open(*host, "mutex", true);
    if (!dir.valid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::string file = encodeName(name);
    const std::string base = host->path() + "/mutex/" + file;
    // Held across the lookup and the creation, so two threads opening one name in this process
    // share a single core.
    std::lock_guard<std::mutex> guard(namedMutex);
    auto& cores = namedCores();
    if (auto it = cores.find(base); it != cores.end()) {
        if (auto core = it->second.lock()) {
            existed = true;
            return core;
        }
        cores.erase(it);
    }
    // The .guard file lock keeps other processes from opening the same mutex between the
    // exist-lock test in openNamed and its downgrade to a shared lock.
    vantu::host::FileLock creation(dir, ".guard", true);
    auto core = std::make_shared<MutexCore>(base);
    bool otherHas = false;
    if (!creation.held() || !core->openNamed(dir, file, otherHas)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // When opening without creating and no other process has the mutex, the new core is dropped
    // here and its files are closed.
    if (!otherHas && !create) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    existed = otherHas;
    cores[base] = core;
    return core;
}

}  // namespace

}  // namespace vantu::win

using vantu::win::MutexObject;

void Sleep(DWORD milliseconds) { vantu::host::Clock::sleep(milliseconds); }

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    std::shared_ptr<vantu::win::MutexCore> core;
    bool existed = false;
    // An unnamed mutex has no key and no lock files, so it is never shared beyond the handles
    // duplicated from this one.
    if (name == nullptr || *name == 0) {
        core = std::make_shared<vantu::win::MutexCore>(std::string());
    } else {
        if (vantu::host::wideLength(name) >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        core = vantu::win::namedCore(name, true, existed);
        if (!core) return nullptr;
    }
    // Ownership is taken only when this call made the mutex; an existing mutex is opened unowned,
    // and ERROR_ALREADY_EXISTS still comes with a valid handle.
    if (initialOwner && !existed) core->acquire(INFINITE);
    HANDLE handle = vantu::win::HandleTable::add(std::make_shared<MutexObject>(core));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
    if (name == nullptr || *name == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    auto core = vantu::win::namedCore(name, false, existed);
    if (!core) return nullptr;
    SetLastError(ERROR_SUCCESS);
    return vantu::win::HandleTable::add(std::make_shared<MutexObject>(core));
}

BOOL ReleaseMutex(HANDLE mutex) {
    // A handle of any other kind of object gives ERROR_INVALID_HANDLE, just like an unknown
    // handle.
    auto object = vantu::win::HandleTable::getAs<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->core().release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
