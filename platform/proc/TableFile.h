#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantu::proc {

// A text file of records, one a line, fields separated by tabs (tab, newline and backslash escaped), shared by the
// processes of one host: a lock file serialises the readers and writers, a rewrite goes through a temporary file
// and a rename so that a crash never leaves half a table.
class TableFile {
public:
    using Row = std::vector<std::string>;

    explicit TableFile(std::filesystem::path file);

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
    // durable: flushed to disk before the rename; tables that do not outlive their processes skip that.
    bool write(const std::vector<Row>& rows, bool durable = true) const;
    bool append(const Row& row) const;
    // The rows of a table's text (what read() gives for a file holding it).
    static std::vector<Row> parse(std::string_view text);

    const std::filesystem::path& path() const { return file_; }

    static std::string escape(const std::string& field);
    static std::string unescape(const std::string& field);

private:
    std::filesystem::path file_;
};

}  // namespace vantu::proc
