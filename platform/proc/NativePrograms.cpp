#include "platform/proc/NativePrograms.h"

#include <fcntl.h>
#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <nettle/sha2.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/host/HostFiles.h"
#include "platform/proc/TableFile.h"

namespace vantu::proc {

namespace {

namespace fs = std::filesystem;

constexpr const char* kKeyVariable = "VANTU_NATIVE_KEY";
constexpr size_t kKeySize = 32;
constexpr size_t kMaxRemembered = 4096;  // entries this process keeps; more start the memory over
constexpr size_t kMaxCacheRows = 1024;   // rows the shared file keeps; more start it over
// A row is at most five numbers of 20 digits, two digests and its tabs: a larger file is none this session wrote.
constexpr size_t kMaxCacheBytes = kMaxCacheRows * 256;
// The largest program copied into memory to run (the project's own, with debug information, are about 100 MB).
constexpr uint64_t kMaxProgramBytes = uint64_t(512) << 20;
// Sealed copies this process keeps for later starts, by count and by bytes; the oldest go first.
constexpr size_t kMaxSealedCopies = 16;
constexpr uint64_t kMaxSealedBytes = uint64_t(256) << 20;
// Older C libraries lack the flag that asks for an executable in-memory file explicitly.
constexpr unsigned kMemfdExec = 0x0010U;
constexpr int kAllSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
// The pieces a program is copied and hashed by, and compared with a kept copy by.
constexpr size_t kCopyChunk = 1 << 18;
constexpr size_t kCompareChunk = 1 << 16;

std::atomic<uint64_t> computed{0};

// Reads exactly n bytes at the offset; false on an error or an early end.
bool readFullyAt(int fd, uint8_t* into, size_t n, uint64_t at) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, into, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got, n -= static_cast<size_t>(got), at += static_cast<uint64_t>(got);
    }
    return true;
}

std::string hex(const unsigned char* bytes, size_t n) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The key of this process's session: inherited from the program that started it, else a new one.
const std::array<unsigned char, kKeySize>& sessionKey() {
    static const std::array<unsigned char, kKeySize> key = [] {
        std::array<unsigned char, kKeySize> k{};
        const char* inherited = std::getenv(kKeyVariable);
        bool ok = inherited != nullptr && std::char_traits<char>::length(inherited) == 2 * kKeySize;
        for (size_t i = 0; ok && i < kKeySize; ++i) {
            const int hi = hexValue(inherited[2 * i]), lo = hexValue(inherited[2 * i + 1]);
            ok = hi >= 0 && lo >= 0;
            k[i] = static_cast<unsigned char>(hi << 4 | lo);
        }
        // Without a key of its own the session remembers nothing across processes; a zero key is never used.
        if (!ok && ::getentropy(k.data(), k.size()) != 0) k.fill(0);
        return k;
    }();
    return key;
}

bool hasSessionKey() {
    for (unsigned char b : sessionKey())
        if (b != 0) return true;
    return false;
}

// A file's identity: what every change of its content moves.
struct Identity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t changed = 0, modified = 0;  // nanoseconds

    auto tie() const { return std::tie(device, inode, size, changed, modified); }
    bool operator<(const Identity& o) const { return tie() < o.tie(); }
    bool operator==(const Identity& o) const { return tie() == o.tie(); }

    static Identity of(const struct stat& st) {
        return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
                int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
                int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    std::string text() const {
        return std::to_string(device) + '\t' + std::to_string(inode) + '\t' + std::to_string(size) + '\t' +
               std::to_string(changed) + '\t' + std::to_string(modified);
    }
};

struct Memory {
    std::mutex mutex;
    std::map<Identity, std::string> digests;
    std::vector<std::shared_ptr<const SealedProgram>> sealed;  // oldest first
    uint64_t sealedBytes = 0;
    // Files whose bytes were those of a kept copy while their identity held: a later start of one runs the copy
    // without reading the file again. Bytes stored through a shared mapping move no time, so such a file may hold
    // other bytes by then; what runs is still the copy, which was hashed.
    std::map<Identity, std::shared_ptr<const SealedProgram>> sealedFiles;
};

int64_t nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

Memory& memory() {
    static auto* m = new Memory;  // used by threads that may outlive static destruction
    return *m;
}

std::string signatureOf(const std::string& identity, const std::string& digest) {
    const std::string text = identity + '\t' + digest;
    const auto& key = sessionKey();
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, key.size(), key.data());
    hmac_sha256_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    uint8_t mac[SHA256_DIGEST_SIZE];
    hmac_sha256_digest(&ctx, sizeof mac, mac);
    return hex(mac, sizeof mac);
}

bool isDigest(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (hexValue(c) < 0) return false;
    return true;
}

bool isNumber(const std::string& text) {
    const size_t digits = text.starts_with('-') ? 1 : 0;
    if (text.size() <= digits || text.size() > 20) return false;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// The rows of the shared file; nothing when it is larger than this session ever writes it or holds a row of another
// form: such a file is ignored, and the next row shared starts it over.
std::optional<std::vector<TableFile::Row>> cacheRows(const TableFile& cache) {
    auto rows = cache.readAtMost(kMaxCacheBytes);
    if (!rows) return std::nullopt;
    for (const auto& row : *rows) {
        if (row.size() != 7 || !isDigest(row[5]) || !isDigest(row[6])) return std::nullopt;
        for (size_t i = 0; i < 5; ++i)
            if (!isNumber(row[i])) return std::nullopt;
    }
    return rows;
}

// The digest a process of this session recorded for the identity, empty when none did.
std::string sharedDigest(const TableFile& cache, const Identity& id) {
    if (!hasSessionKey()) return {};
    const auto rows = cacheRows(cache);
    if (!rows) return {};
    const std::string identity = id.text();
    for (const auto& row : *rows) {
        const std::string rowIdentity = row[0] + '\t' + row[1] + '\t' + row[2] + '\t' + row[3] + '\t' + row[4];
        if (rowIdentity != identity) continue;
        const std::string expected = signatureOf(identity, row[5]);
        if (!expected.empty() && expected.size() == row[6].size() &&
            memeql_sec(expected.data(), row[6].data(), expected.size()))
            return row[5];
    }
    return {};
}

void share(const TableFile& table, const Identity& id, const std::string& digest) {
    if (!hasSessionKey()) return;
    const std::string signature = signatureOf(id.text(), digest);
    if (signature.empty()) return;
    TableFile::Row row{std::to_string(id.device),
                       std::to_string(id.inode),
                       std::to_string(id.size),
                       std::to_string(id.changed),
                       std::to_string(id.modified),
                       digest,
                       signature};
    TableFile::Lock lock(table);
    // A full or damaged file starts over; the rows of older sessions go with it.
    const auto rows = cacheRows(table);
    if (!rows || rows->size() >= kMaxCacheRows) {
        table.write({row}, false);
        return;
    }
    table.append(row);
}

std::string digestOfContent(int fd) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    bool ok = true;
    uint8_t buffer[65536];
    off_t at = 0;
    while (ok) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n == 0) break;
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        at += n;
        sha256_update(&ctx, static_cast<size_t>(n), buffer);
    }
    if (!ok) return {};
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    computed.fetch_add(1, std::memory_order_relaxed);
    return hex(digest, sizeof digest);
}

class Descriptor {
public:
    explicit Descriptor(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

NativePrograms::NativePrograms(fs::path hostRoot) : root_(std::move(hostRoot)) {}

std::string NativePrograms::hashOf(const fs::path& file) {
    Descriptor fd(file);
    if (fd.get() < 0) return {};
    return hashOf(fd.get());
}

std::string NativePrograms::hashOf(int fd) { return digestOfContent(fd); }

std::string NativePrograms::digestOf(const fs::path& file) const {
    Descriptor fd(file);
    if (fd.get() < 0) return {};
    return digestOf(fd.get());
}

std::string NativePrograms::digestOf(int fd) const {
    // A file changed while it was read (another start setting its execute bit, say) is read again.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        bool changed = false;
        std::string digest = digestOnce(fd, changed);
        if (!changed) return digest;
    }
    return {};
}

std::string NativePrograms::digestOnce(int fd, bool& changedWhileRead) const {
    // Taken before the file's times are read: a change made after this moment stamps the file with this time or a
    // later one, which no remembered identity holds.
    timespec begun{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &begun);
    struct stat before {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) return {};
    const Identity id = Identity::of(before);
    Memory& m = memory();
    {
        std::lock_guard<std::mutex> hold(m.mutex);
        auto it = m.digests.find(id);
        if (it != m.digests.end()) return it->second;
    }
    const TableFile cache(root_, "", "native.cache");
    std::string digest = sharedDigest(cache, id);
    const bool shared = !digest.empty();
    if (!shared) {
        digest = digestOfContent(fd);
        if (digest.empty()) return {};
        struct stat after {};
        if (::fstat(fd, &after) != 0) return {};
        // Changed while it was read: the digest belongs to no one content.
        if (!(Identity::of(after) == id)) {
            changedWhileRead = true;
            return {};
        }
        const int64_t begunAt = int64_t(begun.tv_sec) * 1000000000 + begun.tv_nsec;
        if (id.changed >= begunAt) return digest;
    }
    {
        std::lock_guard<std::mutex> hold(m.mutex);
        if (m.digests.size() >= kMaxRemembered) m.digests.clear();
        m.digests.emplace(id, digest);
    }
    if (!shared) share(cache, id, digest);
    return digest;
}

bool NativePrograms::isNative(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char head[4] = {};
    ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    return isNativeHead(std::string_view(head, n > 0 ? static_cast<size_t>(n) : 0));
}

bool NativePrograms::isNativeHead(std::string_view head) {
    return head.starts_with(
               "\x7f"
               "ELF") ||
           head.starts_with("#!");
}

bool NativePrograms::add(const fs::path& file) const {
    std::string hash = digestOf(file);
    if (hash.empty()) return false;
    TableFile table(root_, "", "native.tsv");
    TableFile::Lock lock(table);
    auto rows = table.read();
    for (const auto& row : rows)
        if (!row.empty() && row[0] == hash) return true;
    rows.push_back({hash, file.filename().string()});
    return table.write(rows);
}

bool NativePrograms::allows(const fs::path& file) const {
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool allowed = allows(fd);
    ::close(fd);
    return allowed;
}

bool NativePrograms::allows(int fd) const { return listed(digestOf(fd)); }

bool NativePrograms::listed(const std::string& digest) const {
    if (digest.empty()) return false;
    for (const auto& row : TableFile(root_, "", "native.tsv").read())
        if (!row.empty() && row[0] == digest) return true;
    return false;
}

std::shared_ptr<const SealedProgram> NativePrograms::sealedCopyOf(int fd) const {
    // Taken before the file's times are read, as for the digests: only an identity the clock has passed is kept.
    timespec begun{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &begun);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const Identity id = Identity::of(st);
    Memory& m = memory();
    std::shared_ptr<const SealedProgram> copy;
    std::vector<std::shared_ptr<const SealedProgram>> candidates;
    {
        std::lock_guard<std::mutex> hold(m.mutex);
        auto known = m.sealedFiles.find(id);
        if (known != m.sealedFiles.end()) copy = known->second;
        for (auto it = m.sealed.rbegin(); !copy && it != m.sealed.rend(); ++it)
            if ((*it)->size() == static_cast<uint64_t>(st.st_size)) candidates.push_back(*it);
    }
    // Comparing costs a read of the file; only a copy that was hashed is ever handed out, whatever the file holds by
    // the time it runs.
    const bool known = copy != nullptr;
    for (const auto& candidate : candidates) {
        if (candidate->sameBytesAs(fd)) {
            copy = candidate;
            break;
        }
    }
    const bool made = copy == nullptr;
    if (made) copy = SealedProgram::copy(fd, kMaxProgramBytes);
    // The list is asked every time: a host's maker may take a program off it.
    if (!copy || !listed(copy->digest())) return nullptr;
    // A file changed while it was read keeps no copy by its identity.
    struct stat after {};
    const bool remember = !known && ::fstat(fd, &after) == 0 && Identity::of(after) == id &&
                          id.changed < nanoseconds(begun) && id.modified < nanoseconds(begun);
    std::lock_guard<std::mutex> hold(m.mutex);
    if (made) {
        m.sealed.push_back(copy);
        m.sealedBytes += copy->size();
        while (m.sealed.size() > 1 && (m.sealed.size() > kMaxSealedCopies || m.sealedBytes > kMaxSealedBytes)) {
            const auto dropped = m.sealed.front();
            m.sealedBytes -= dropped->size();
            m.sealed.erase(m.sealed.begin());
            std::erase_if(m.sealedFiles, [&](const auto& entry) { return entry.second == dropped; });
        }
    } else {
        // The copy used last is kept longest.
        auto it = std::find(m.sealed.begin(), m.sealed.end(), copy);
        if (it != m.sealed.end()) std::rotate(it, it + 1, m.sealed.end());
    }
    if (remember && std::find(m.sealed.begin(), m.sealed.end(), copy) != m.sealed.end()) {
        if (m.sealedFiles.size() >= kMaxRemembered) m.sealedFiles.clear();
        m.sealedFiles[id] = copy;
    }
    return copy;
}

std::string NativePrograms::sessionEnvironment() {
    const auto& key = sessionKey();
    return std::string(kKeyVariable) + "=" + hex(key.data(), key.size());
}

uint64_t NativePrograms::digestsComputed() { return computed.load(std::memory_order_relaxed); }

void NativePrograms::forgetRemembered() {
    Memory& m = memory();
    std::lock_guard<std::mutex> hold(m.mutex);
    m.digests.clear();
    m.sealed.clear();
    m.sealedBytes = 0;
    m.sealedFiles.clear();
}

SealedProgram::SealedProgram(int fd, uint64_t size) : fd_(fd), size_(size) {}

SealedProgram::~SealedProgram() { ::close(fd_); }

std::unique_ptr<SealedProgram> SealedProgram::copy(int from, uint64_t maxBytes) {
    int fd = ::memfd_create("vantu-program", MFD_CLOEXEC | MFD_ALLOW_SEALING | kMemfdExec);
    if (fd < 0 && errno == EINVAL) fd = ::memfd_create("vantu-program", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    vantu::host::UniqueFd owned(fd);
    // The bytes are hashed as they are copied, so the digest is of exactly what the copy holds; read without
    // touching the file's offset; a file that grows past the bound is refused.
    sha256_ctx ctx;
    sha256_init(&ctx);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyChunk]);
    uint64_t size = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.get(), kCopyChunk, static_cast<off_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return nullptr;
        if (n == 0) break;
        if (size + static_cast<uint64_t>(n) > maxBytes) return nullptr;
        sha256_update(&ctx, static_cast<size_t>(n), buffer.get());
        if (!vantu::host::writeFully(
                fd, std::string_view(reinterpret_cast<const char*>(buffer.get()), static_cast<size_t>(n))))
            return nullptr;
        size += static_cast<uint64_t>(n);
    }
    // A copy of nothing is no program (and cannot be mapped).
    if (size == 0 || ::fcntl(fd, F_ADD_SEALS, kAllSeals) != 0 || (::fcntl(fd, F_GET_SEALS) & kAllSeals) != kAllSeals)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) != size) return nullptr;
    std::unique_ptr<SealedProgram> sealed(new SealedProgram(owned.release(), size));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    computed.fetch_add(1, std::memory_order_relaxed);
    sealed->digest_ = hex(digest, sizeof digest);
    return sealed;
}

bool SealedProgram::sameBytesAs(int fd) const {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) != size_) return false;
    // Both are read: a copy's pages met for the first time through a mapping cost more than reading them.
    std::unique_ptr<uint8_t[]> file(new uint8_t[kCompareChunk]), copy(new uint8_t[kCompareChunk]);
    uint64_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, file.get(), kCompareChunk, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return at == size_;
        if (static_cast<uint64_t>(n) > size_ - at) return false;
        if (!readFullyAt(fd_, copy.get(), static_cast<size_t>(n), at) ||
            std::memcmp(file.get(), copy.get(), static_cast<size_t>(n)) != 0)
            return false;
        at += static_cast<uint64_t>(n);
    }
}

}  // namespace vantu::proc
