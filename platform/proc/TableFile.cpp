#include "platform/proc/TableFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>
#include <sstream>

namespace vantu::proc {
namespace {

// Whether this process has swept the folder's temporaries yet: once is enough, since a writer of this process never
// leaves one behind, and a writer killed later leaves its own to the next process that writes there. Listing the
// folder at every write cost more than the write.
bool firstWriteIn(const std::string& folder) {
    static auto* mutex = new std::mutex;
    static auto* swept = new std::set<std::string>;
    std::lock_guard<std::mutex> hold(*mutex);
    return swept->insert(folder).second;
}

// flock does not order threads of one process that open the lock file separately; this does.
std::recursive_mutex& threadLock() {
    static auto* m = new std::recursive_mutex;  // background reapers may still use it during exit
    return *m;
}

std::string joinRow(const TableFile::Row& row) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i) line += '\t';
        line += TableFile::escape(row[i]);
    }
    line += '\n';
    return line;
}

}  // namespace

TableFile::TableFile(std::filesystem::path hostRoot, std::string folder, std::string name)
    : root_(std::move(hostRoot)), folder_(std::move(folder)), name_(std::move(name)) {}

std::filesystem::path TableFile::path() const { return folder_.empty() ? root_ / name_ : root_ / folder_ / name_; }

vantu::host::HostDir TableFile::folder(bool create) const {
    return vantu::host::HostDir::open(root_.string(), folder_, create);
}

TableFile::Lock::Lock(const TableFile& table) {
    threadLock().lock();
    fd_ = table.folder(true).openFile(table.name_ + ".lock", O_RDWR | O_CREAT, 0644);
    if (fd_ >= 0) {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

TableFile::Lock::~Lock() {
    if (fd_ >= 0) ::close(fd_);
    threadLock().unlock();
}

std::string TableFile::escape(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string TableFile::unescape(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        char c = field[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::vector<TableFile::Row> TableFile::read() const {
    std::string text;
    if (!folder(false).read(name_, text)) return {};
    return parse(text);
}

std::optional<std::vector<TableFile::Row>> TableFile::readAtMost(size_t maxBytes) const {
    vantu::host::UniqueFd fd(folder(false).openFile(name_, O_RDONLY));
    if (!fd.valid()) {
        if (errno == ENOENT) return std::vector<Row>{};
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || static_cast<uint64_t>(st.st_size) > maxBytes) return std::nullopt;
    // Read by the descriptor, never beyond the bound: a file that grows meanwhile costs no more.
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t got = 0;
    while (got < text.size() && got <= maxBytes) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<size_t>(n);
        if (got == text.size() && got <= maxBytes) text.resize(std::min(maxBytes + 1, 2 * text.size()));
    }
    if (got > maxBytes) return std::nullopt;
    text.resize(got);
    return parse(text);
}

std::vector<TableFile::Row> TableFile::parse(std::string_view text) {
    std::vector<Row> rows;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        Row row;
        size_t start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            row.push_back(unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string TableFile::text(const std::vector<Row>& rows) {
    std::string data;
    for (const Row& row : rows) data += joinRow(row);
    return data;
}

bool TableFile::write(const std::vector<Row>& rows, bool durable) const {
    const std::string data = text(rows);
    const auto dir = folder(true);
    // Temporaries of writers killed before their rename (of this table or of a record table of a process gone).
    if (firstWriteIn((root_ / folder_).string())) dir.sweepTemporaries();
    return dir.replace(name_, data, durable);
}

bool TableFile::remove() const { return folder(false).remove(name_); }

bool TableFile::append(const Row& row) const {
    int fd = folder(true).openFile(name_, O_RDWR | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return false;
    // A record goes in whole or not at all: a write cut short (a full disk) is taken back, so the next record
    // never continues a broken line. A line a crash left unfinished is closed first.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    std::string data = joinRow(row);
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') data.insert(0, 1, '\n');
    bool ok = vantu::host::writeFully(fd, data);
    if (!ok && ::ftruncate(fd, st.st_size) != 0) ok = false;
    return ::close(fd) == 0 && ok;
}

}  // namespace vantu::proc
