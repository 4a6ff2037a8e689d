#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vantu::proc {

// The native programs a host may start: only the project's own (Install, Uninstall, the stand-in), known by the
// SHA-256 of their content, which the host's maker lists in <host>/native.tsv. A copy keeps its content, so a
// package may put them anywhere; any other ELF or "#!" file on a host drive is refused, so a package can never run
// code of its own on the Linux machine. The table lies outside the drives, where no program of the host can write.
//
// A file's digest is computed once and then remembered under the file's identity: device, inode, size, change time
// and modification time. Any write, truncation, rename over the name, chmod or setting of its times moves the
// change time, which no process can set, so a replaced file is always read again. A digest is remembered only when
// the file's change time lies before the moment its reading began: a change within the same clock tick could keep
// that time. The processes of one session (a program and what it starts) share what they remembered through
// <host>/native.cache, each row signed with the session's key, which only the environment of the session's own
// processes holds (VANTU_NATIVE_KEY): a row nobody of the session wrote is ignored, so the file can never vouch
// for a program.
//
// That memory only answers queries. A start never runs the file on the drive: it runs a sealed in-memory copy (see
// SealedProgram), and only the digest of that copy decides. A process holding the file in a writable shared mapping
// can change its bytes without moving any time, so no identity of a drive file may vouch for what runs.
class SealedProgram;

class NativePrograms {
public:
    explicit NativePrograms(std::filesystem::path hostRoot);

    // Lists the file's content as a program of the host; false when it cannot be read or recorded.
    bool add(const std::filesystem::path& file) const;
    bool allows(const std::filesystem::path& file) const;
    // As allows, for the content of an open file (read from its start).
    bool allows(int fd) const;
    // Lowercase hex SHA-256 of the file's content as allows() sees it (remembered where safe), empty when it cannot
    // be read.
    std::string digestOf(const std::filesystem::path& file) const;
    std::string digestOf(int fd) const;

    // A sealed copy of the open file's content when that content is one of the host's programs, null when it is not
    // or cannot be read. A copy this process already made and hashed is reused when the file's bytes equal it; any
    // other content is copied, sealed and hashed anew.
    std::shared_ptr<const SealedProgram> sealedCopyOf(int fd) const;

    // Lowercase hex SHA-256 of the file's content, read every time; empty when it cannot be read.
    static std::string hashOf(const std::filesystem::path& file);
    static std::string hashOf(int fd);
    // True for an ELF binary or a "#!" script: a file the kernel would run itself.
    static bool isNative(const std::filesystem::path& file);
    // The same for the first bytes of a file.
    static bool isNativeHead(std::string_view head);

    // The environment entry that hands the session's key to a started program ("VANTU_NATIVE_KEY=<hex>").
    static std::string sessionEnvironment();
    // How many digests this process has computed by reading a whole file.
    static uint64_t digestsComputed();
    // Drops what this process remembers, its sealed copies included (as a new process of the session would start).
    static void forgetRemembered();

private:
    static constexpr int kReadAttempts = 3;
    // True when the digest is one of the host's programs.
    bool listed(const std::string& digest) const;
    // One reading of the digest; changedWhileRead: the file changed meanwhile, the answer is empty.
    std::string digestOnce(int fd, bool& changedWhileRead) const;
    std::filesystem::path root_;
};

// A program's content copied into an in-memory file sealed against every change (no write, no growing or
// shrinking, no new seal): its digest, taken from the copy itself, holds for as long as the copy lives. A start runs
// the copy's descriptor, so the bytes that run are exactly the bytes that were hashed.
class SealedProgram {
public:
    ~SealedProgram();
    SealedProgram(const SealedProgram&) = delete;
    SealedProgram& operator=(const SealedProgram&) = delete;

    int fd() const { return fd_; }
    uint64_t size() const { return size_; }
    const std::string& digest() const { return digest_; }
    // True when the open file's bytes, read from its start to its end, are exactly this copy's.
    bool sameBytesAs(int fd) const;

    // Copies and seals the open file's content (at most maxBytes); null when that fails.
    static std::unique_ptr<SealedProgram> copy(int fd, uint64_t maxBytes);

private:
    SealedProgram(int fd, uint64_t size);
    int fd_;
    uint64_t size_;
    std::string digest_;
};

}  // namespace vantu::proc
