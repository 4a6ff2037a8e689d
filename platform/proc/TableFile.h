#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/HostFiles.h"

namespace vantu::proc {

// A text file of records, one a line, fields separated by tabs (tab, newline and backslash escaped), shared by the
// processes of one host: a lock file serialises the readers and writers, a rewrite goes through a temporary file
// and a rename so that a crash never leaves half a table. A table is a file of one of the host's own folders,
// reached as HostDir reaches them (no link followed).
class TableFile {
public:
    using Row = std::vector<std::string>;

    // The table `name` in the folder `folder` ("" the host folder itself) of the host at `hostRoot`.
    TableFile(std::filesystem::path hostRoot, std::string folder, std::string name);

    // Holds the table's lock for its lifetime (across processes and threads).
    class Lock {
    public:
        explicit Lock(const TableFile& table);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        int fd_ = -1;
    };

    // Callers hold a Lock around read/write pairs that must not interleave with other writers.
    std::vector<Row> read() const;
    // As read, for a table of at most maxBytes; nothing when the file is larger (or cannot be read).
    std::optional<std::vector<Row>> readAtMost(size_t maxBytes) const;
    // durable: flushed to disk before the rename; tables that do not outlive their processes skip that.
    bool write(const std::vector<Row>& rows, bool durable = true) const;
    bool append(const Row& row) const;
    bool remove() const;
    // The rows of a table's text (what read() gives for a file holding it).
    static std::vector<Row> parse(std::string_view text);
    // The text of the rows (what write() puts in the file).
    static std::string text(const std::vector<Row>& rows);

    std::filesystem::path path() const;
    const std::string& name() const { return name_; }

    static std::string escape(const std::string& field);
    static std::string unescape(const std::string& field);

private:
    vantu::host::HostDir folder(bool create) const;

    std::filesystem::path root_;
    std::string folder_;
    std::string name_;
};

}  // namespace vantu::proc
