// The programs start without the X libraries: only the graphical front end opens them, when it is chosen.

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"

namespace {

// The libraries a program names in its dynamic section (DT_NEEDED), read from its file.
std::vector<std::string> neededLibraries(const std::string& path, std::string& problem) {
    // The whole file is read into memory. A missing or unreadable file gives an empty buffer,
    // which the header check below reports as not a 64-bit ELF file.
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Returns a pointer to `size` bytes at `offset` only when they lie wholly inside the file,
    // else null. The test is written as size <= file.size() - offset so the sum is never formed;
    // e.g. a 100-byte file gives null for (90, 20) but a pointer for (90, 10).
    auto at = [&](uint64_t offset, uint64_t size) -> const char* {
        return offset <= file.size() && size <= file.size() - offset ? file.data() + offset : nullptr;
    };
    Elf64_Ehdr header;
    if (!at(0, sizeof header) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 || file[EI_CLASS] != ELFCLASS64) {
        problem = "not a 64-bit ELF file";
        return {};
    }
    std::memcpy(&header, file.data(), sizeof header);
    // Program headers are copied one by one from e_phoff + i * e_phentsize, so each step uses the
    // file's own entry size. Any header outside the file stops the reading.
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    for (size_t i = 0; i < segments.size(); ++i) {
        const char* p = at(header.e_phoff + i * header.e_phentsize, sizeof(Elf64_Phdr));
        if (!p) {
            problem = "damaged program headers";
            return {};
        }
        std::memcpy(&segments[i], p, sizeof(Elf64_Phdr));
    }
    // A virtual address of a loaded segment as an offset in the file.
    auto offsetOf = [&](uint64_t address) -> uint64_t {
        // Only the file-backed part of a PT_LOAD segment maps (p_filesz, not p_memsz): address
        // 0x1100 in a segment at vaddr 0x1000 and offset 0x800 gives offset 0x900. UINT64_MAX
        // means unmapped.
        for (const auto& s : segments)
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz)
                return address - s.p_vaddr + s.p_offset;
        return UINT64_MAX;
    };
    std::vector<std::string> needed;
    for (const auto& s : segments) {
        if (s.p_type != PT_DYNAMIC) continue;
        std::vector<Elf64_Dyn> entries;
        // Entries are read until DT_NULL, the end of the segment's file size, or the end of the
        // file, whichever comes first.
        for (uint64_t off = 0; off + sizeof(Elf64_Dyn) <= s.p_filesz; off += sizeof(Elf64_Dyn)) {
            const char* p = at(s.p_offset + off, sizeof(Elf64_Dyn));
            if (!p) break;
            Elf64_Dyn entry;
            std::memcpy(&entry, p, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            entries.push_back(entry);
        }
        // DT_STRTAB holds a virtual address, so it goes through offsetOf; each DT_NEEDED value is
        // an offset into that table.
        uint64_t strings = UINT64_MAX;
        for (const auto& e : entries)
            if (e.d_tag == DT_STRTAB) strings = offsetOf(e.d_un.d_ptr);
        for (const auto& e : entries) {
            if (e.d_tag != DT_NEEDED) continue;
            const char* name = strings == UINT64_MAX ? nullptr : at(strings + e.d_un.d_val, 1);
            // The name length is capped at the end of the file so an unterminated last string
            // cannot run past the buffer.
            if (name) needed.emplace_back(name, ::strnlen(name, file.data() + file.size() - name));
        }
    }
    // An empty list is reported as a problem, so the test treats it as a failed reading rather
    // than as a program free of X libraries.
    if (needed.empty()) problem = "no libraries named";
    return needed;
}

TEST(ProgramLibrariesScenario, ProgramsStartWithoutTheXLibraries) {
    // Both setup programs are checked: the reading must succeed, no named library may start with
    // any of the listed X, font or rendering prefixes, and the C library must be among the names.
    for (const char* program : {"/installer/Install", "/uninstaller/Uninstall"}) {
        std::string problem;
        const auto needed = neededLibraries(vantu::test::binaryDir() + program, problem);
        ASSERT_TRUE(problem.empty()) << program << ": " << problem;
        for (const auto& library : needed)
            for (const char* x : {"libX11.", "libXft.", "libXrender.", "libfontconfig.", "libfreetype.", "libxcb."})
                EXPECT_FALSE(library.starts_with(x)) << program << " needs " << library;
        // The reading itself works: the C library is named.
        EXPECT_NE(
            std::find_if(needed.begin(), needed.end(), [](const std::string& l) { return l.starts_with("libc."); }),
            needed.end())
            << program;
    }
}

}  // namespace
