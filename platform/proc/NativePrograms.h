#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vantu::proc {

// The native programs a host may start: only the project's own (Install, Uninstall, the stand-in), known by the
// SHA-256 of their content, which the host's maker lists in <host>/native.tsv. A copy keeps its content, so a
// package may put them anywhere; any other ELF or "#!" file on a host drive is refused, so a package can never run
// code of its own on the Linux machine. The table lies outside the drives, where no program of the host can write.
class NativePrograms {
public:
    explicit NativePrograms(std::filesystem::path hostRoot);

    // Lists the file's content as a program of the host; false when it cannot be read or recorded.
    bool add(const std::filesystem::path& file) const;
    bool allows(const std::filesystem::path& file) const;
    // As allows, for the content of an open file (read from its start).
    bool allows(int fd) const;

    // Lowercase hex SHA-256 of the file's content, empty when it cannot be read.
    static std::string hashOf(const std::filesystem::path& file);
    static std::string hashOf(int fd);
    // True for an ELF binary or a "#!" script: a file the kernel would run itself.
    static bool isNative(const std::filesystem::path& file);
    // The same for the first bytes of a file.
    static bool isNativeHead(std::string_view head);

private:
    std::filesystem::path root_;
};

}  // namespace vantu::proc
