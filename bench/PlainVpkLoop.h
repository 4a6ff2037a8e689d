#pragma once
// The anchor of the .vpk benchmarks: an archive walked with stdio reads, zlib's uncompress per chunk and plain
// write() calls, with no checks beyond what keeps the loop going.

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vantu::bench {

// Extracts the archive into the folder out; false when a read, an uncompress or a write fails.
inline bool plainLoop(const std::string& archive, const std::string& out) {
    std::FILE* in = std::fopen(archive.c_str(), "rb");
    if (!in) return false;
    std::unique_ptr<uint8_t[]> input(new uint8_t[0x80000]), output(new uint8_t[0x40000]);
    auto rd = [&](void* p, size_t n) { return std::fread(p, 1, n, in) == n; };
    uint8_t header[32];
    bool ok = rd(header, 32);
    uint32_t count = 0;
    std::memcpy(&count, header + 28, 4);
    std::string folder;  // the last folder made
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint16_t len = 0;
        ok = rd(&len, 2);
        std::u16string name(len, u'\0');
        ok = ok && rd(name.data(), 2 * size_t(len));
        uint8_t kind = 0;
        ok = ok && rd(&kind, 1);
        if (!ok || kind == 0xFF) continue;
        uint32_t size = 0, unused = 0;
        ok = rd(&size, 4) && rd(&unused, 4);
        std::string path = out + "/";
        for (char16_t c : name) path += c == u'\\' ? '/' : char(c);
        // Entries of one folder follow each other: a folder is made when it changes.
        const size_t cut = path.rfind('/');
        if (std::string_view(path).substr(0, cut) != folder) {
            folder.assign(path, 0, cut);
            std::filesystem::create_directories(folder);
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ok = ok && fd >= 0;
        for (uint32_t written = 0; ok && written < size;) {
            uint32_t packed = 0;
            ok = rd(&packed, 4) && rd(input.get(), packed);
            uLongf length = 0x40000;
            ok = ok && uncompress(output.get(), &length, input.get(), packed) == Z_OK &&
                 ::write(fd, output.get(), length) == ssize_t(length);
            written += uint32_t(length);
        }
        if (fd >= 0) ::close(fd);
    }
    std::fclose(in);
    return ok;
}

}  // namespace vantu::bench
