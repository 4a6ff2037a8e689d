#include "platform/proc/NativePrograms.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/proc/TableFile.h"

namespace vantu::proc {

namespace fs = std::filesystem;

NativePrograms::NativePrograms(fs::path hostRoot) : root_(std::move(hostRoot)) {}

std::string NativePrograms::hashOf(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string hash = hashOf(fd);
    ::close(fd);
    return hash;
}

std::string NativePrograms::hashOf(int fd) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    char buffer[65536];
    off_t at = 0;
    while (ok) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n == 0) break;
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        at += n;
        ok = EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(n)) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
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
    std::string hash = hashOf(file);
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

bool NativePrograms::allows(int fd) const {
    std::string hash = hashOf(fd);
    if (hash.empty()) return false;
    for (const auto& row : TableFile(root_, "", "native.tsv").read())
        if (!row.empty() && row[0] == hash) return true;
    return false;
}

}  // namespace vantu::proc
