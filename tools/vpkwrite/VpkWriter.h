#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantu::vpk {

// Writes .vpk package archives: a 32-byte header ("oKAL Package", three words, a flag byte, the entry count)
// and one entry per file: UTF-16LE name, kind, size, CRC-32, then zlib chunks of at most kMaxChunk bytes each.
class VpkWriter {
public:
    static constexpr uint32_t kMaxChunk = 0x40000;       // the reader's output buffer
    static constexpr uint32_t kMaxCompressed = 0x80000;  // the reader's input buffer

    struct Entry {
        std::string name;              // backslash-separated, relative to the package folder
        std::filesystem::path source;  // empty for an entry without data (kind 0xFF)
    };

    // level: zlib level 0-9; chunk: uncompressed bytes per chunk (1..kMaxChunk).
    explicit VpkWriter(int level = 6, uint32_t chunk = kMaxChunk);

    void add(std::string name, std::filesystem::path source);
    void addMarker(std::string name);
    // Adds every file below folder, names relative to it; parents come before their children, so the reader
    // (which creates only the last folder level of an entry) can extract the result.
    void addFolder(const std::filesystem::path& folder, const std::string& prefix = {});

    // Throws std::runtime_error on an unreadable source, an unusable name or an I/O error.
    void write(const std::filesystem::path& archive) const;

    const std::vector<Entry>& entries() const { return entries_; }

private:
    void writeArchive(const std::filesystem::path& archive) const;

    int level_;
    uint32_t chunk_;
    std::vector<Entry> entries_;
};

}  // namespace vantu::vpk
