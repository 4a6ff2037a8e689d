#include "platform/msi/MsiPackage.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_map>

#include "platform/host/HostFiles.h"
#include "platform/msi/CabinetReader.h"
#include "platform/msi/MsiLibrary.h"

namespace vantu::msi {

namespace {

// The libraries' functions; open() made sure they are there before any package exists.
const MsiLibrary& lib() { return MsiLibrary::current(); }

template <typename T>
struct GUnref {
    void operator()(T* p) const {
        if (p) lib().g_object_unref(p);
    }
};
template <typename T>
using GRef = std::unique_ptr<T, GUnref<T>>;

std::string takeError(GError*& err, const std::string& fallback) {
    std::string text = err && err->message ? err->message : fallback;
    lib().g_clear_error(&err);
    return text;
}

std::string field(LibmsiRecord* rec, unsigned i) {
    gchar* s = lib().libmsi_record_get_string(rec, i);
    std::string out = s ? s : "";
    lib().g_free(s);
    return out;
}

std::optional<std::string> nullableField(LibmsiRecord* rec, unsigned i) {
    if (lib().libmsi_record_is_null(rec, i)) return std::nullopt;
    return field(rec, i);
}

int intField(LibmsiRecord* rec, unsigned i) {
    return lib().libmsi_record_is_null(rec, i) ? 0 : lib().libmsi_record_get_int(rec, i);
}

// A cabinet's stream for CabinetReader; streams given to it can seek.
class StreamSource : public CabinetReader::Source {
public:
    explicit StreamSource(GInputStream* in) : in_(in) {}
    bool seek(uint64_t offset) override {
        if (offset > uint64_t(INT64_MAX)) return false;
        GError* err = nullptr;
        const bool ok =
            lib().g_seekable_seek(reinterpret_cast<GSeekable*>(in_), goffset(offset), G_SEEK_SET, nullptr, &err);
        lib().g_clear_error(&err);
        return ok;
    }
    ptrdiff_t read(void* data, size_t size) override {
        GError* err = nullptr;
        const gssize n = lib().g_input_stream_read(in_, data, size, nullptr, &err);
        lib().g_clear_error(&err);
        return n;
    }

private:
    GInputStream* in_;
};

}  // namespace

struct MsiPackage::Db {
    GRef<LibmsiDatabase> handle;
    GRef<LibmsiQuery> components, files;  // executed at open, read by eachComponent and eachFile

    // Runs a query; it stays null when the package has no such table (that table reads as empty). False (error set)
    // when it fails.
    bool start(const char* sql, GRef<LibmsiQuery>& query, std::string& error, LibmsiRecord* params = nullptr) const {
        GError* err = nullptr;
        query.reset(lib().libmsi_query_new(handle.get(), sql, &err));
        if (!query) {
            lib().g_clear_error(&err);
            return true;
        }
        if (!lib().libmsi_query_execute(query.get(), params, &err)) {
            query.reset();
            error = takeError(err, "query failed");
            return false;
        }
        return true;
    }

    // Calls row for each record of a started query until it returns false, then closes the query. False when row
    // stopped it.
    static bool fetch(GRef<LibmsiQuery>& query, const std::function<bool(LibmsiRecord*)>& row) {
        if (!query) return true;
        GError* err = nullptr;
        bool whole = true;
        while (whole) {
            GRef<LibmsiRecord> rec(lib().libmsi_query_fetch(query.get(), &err));
            if (!rec) break;
            whole = row(rec.get());
        }
        // Fetching past the last row reports "no more items"; that is the normal end.
        lib().g_clear_error(&err);
        lib().libmsi_query_close(query.get(), nullptr);
        query.reset();
        return whole;
    }

    // Runs a query and calls row for each record.
    bool each(const char* sql, const std::function<void(LibmsiRecord*)>& row, std::string& error,
              LibmsiRecord* params = nullptr) const {
        GRef<LibmsiQuery> query;
        if (!start(sql, query, error, params)) return false;
        fetch(query, [&](LibmsiRecord* r) {
            row(r);
            return true;
        });
        return true;
    }

    // A cabinet of the package at packagePath, as a seekable stream; null (error set) when it cannot be had.
    GRef<GInputStream> openCabinet(const std::string& packagePath, const Media& m, std::string& error) const {
        GRef<GInputStream> in;
        if (m.cabinet[0] == '#') {
            // The package's own stream, read in place as the cabinet is walked.
            GRef<LibmsiRecord> name(lib().libmsi_record_new(1));
            lib().libmsi_record_set_string(name.get(), 1, m.cabinet.c_str() + 1);
            each(
                "SELECT `Data` FROM `_Streams` WHERE `Name` = ?",
                [&](LibmsiRecord* r) {
                    if (!in) in.reset(lib().libmsi_record_get_stream(r, 1));
                },
                error, name.get());
            if (!in || !lib().g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(in.get()),
                                                         lib().g_seekable_get_type())) {
                error = "embedded cabinet not found: " + m.cabinet.substr(1);
                in.reset();
            }
            return in;
        }
        if (!isIdentifier(m.cabinet)) {
            error = "cabinet name is not a plain file name: " + m.cabinet;
            return in;
        }
        GError* err = nullptr;
        const std::string dir = packagePath.substr(0, packagePath.rfind('/') + 1);
        GRef<GFile> f(lib().g_file_new_for_path((dir + m.cabinet).c_str()));
        in.reset(reinterpret_cast<GInputStream*>(lib().g_file_read(f.get(), nullptr, &err)));
        if (!in) error = takeError(err, "cannot open cabinet " + m.cabinet);
        return in;
    }
};

MsiPackage::~MsiPackage() = default;

std::unique_ptr<MsiPackage> MsiPackage::open(const std::string& path, std::string& error) {
    if (!MsiLibrary::get(error)) return nullptr;
    std::unique_ptr<MsiPackage> p(new MsiPackage);
    p->path_ = path;
    p->db_ = std::make_unique<Db>();
    GError* err = nullptr;
    p->db_->handle.reset(lib().libmsi_database_new(path.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, &err));
    if (!p->db_->handle) {
        error = takeError(err, "cannot open " + path);
        return nullptr;
    }
    if (!p->load(error)) return nullptr;
    return p;
}

bool MsiPackage::load(std::string& error) {
    GError* err = nullptr;
    GRef<LibmsiSummaryInfo> si(lib().libmsi_summary_info_new(db_->handle.get(), 0, &err));
    if (si) {
        const gchar* uuid = lib().libmsi_summary_info_get_string(si.get(), LIBMSI_PROPERTY_UUID, &err);
        if (uuid) packageCode_ = uuid;
    }
    lib().g_clear_error(&err);

    Db& db = *db_;
    bool ok = db.each(
                  "SELECT `Property`, `Value` FROM `Property`",
                  [&](LibmsiRecord* r) { properties_[field(r, 1)] = field(r, 2); }, error) &&
              db.each(
                  "SELECT `Directory`, `Directory_Parent`, `DefaultDir` FROM `Directory`",
                  [&](LibmsiRecord* r) {
                      directories_.push_back({field(r, 1), field(r, 2), field(r, 3)});
                  },
                  error) &&
              db.start("SELECT `Component`, `ComponentId`, `Directory_`, `Attributes`, `KeyPath` FROM `Component`",
                       db.components, error) &&
              db.start("SELECT `File`, `Component_`, `FileName`, `FileSize`, `Attributes`, `Sequence` FROM `File`",
                       db.files, error) &&
              db.each(
                  "SELECT `Registry`, `Root`, `Key`, `Name`, `Value`, `Component_` FROM `Registry`",
                  [&](LibmsiRecord* r) {
                      registry_.push_back({field(r, 1), intField(r, 2), field(r, 3), nullableField(r, 4),
                                           nullableField(r, 5), field(r, 6)});
                  },
                  error) &&
              db.each(
                  "SELECT `DiskId`, `LastSequence`, `Cabinet` FROM `Media`",
                  [&](LibmsiRecord* r) {
                      media_.push_back({intField(r, 1), intField(r, 2), field(r, 3)});
                  },
                  error);
    if (!ok) return false;
    if (property("ProductCode").empty()) {
        error = "the package has no ProductCode";
        return false;
    }
    return true;
}

std::string MsiPackage::property(const std::string& name) const {
    const auto it = properties_.find(name);
    return it == properties_.end() ? std::string() : it->second;
}

bool MsiPackage::eachComponent(const std::function<bool(const Component&)>& row) {
    return Db::fetch(db_->components, [&](LibmsiRecord* r) {
        return row({field(r, 1), field(r, 2), field(r, 3), field(r, 5), intField(r, 4)});
    });
}

bool MsiPackage::eachFile(const std::function<bool(const File&)>& row) {
    return Db::fetch(db_->files, [&](LibmsiRecord* r) {
        return row({field(r, 1), field(r, 2), field(r, 3), intField(r, 4), intField(r, 5), intField(r, 6)});
    });
}

size_t MsiPackage::fileCountHint() const {
    int last = 0;
    for (const Media& m : media_) last = std::max(last, m.lastSequence);
    return size_t(last);
}

void MsiPackage::releaseTables() {
    db_->components.reset();
    db_->files.reset();
    directories_ = {};
    registry_ = {};
}

bool MsiPackage::isIdentifier(const std::string& key) {
    if (key.empty() || key == "." || key == "..") return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
            return false;
    return true;
}

namespace {

// One pass over the package's cabinets: which files are wanted, which were found, and the descriptor of the file the
// cabinet library is decompressing. Stored and MSZIP cabinets go through CabinetReader (this is its sink); the
// cabinet library takes the others, decompressing each file into memory and writing it out (its memory given back)
// once the next one starts or the cabinet ends.
struct ExtractionPass : CabinetReader::Sink {
    const std::vector<std::string>& keys;
    const std::function<int(size_t)>& destinationOf;
    const std::function<void(size_t)>& written;
    std::unordered_map<std::string_view, size_t> wanted;  // key -> index (of the last file of that key)
    std::vector<bool> found;
    size_t foundCount = 0;
    GCabFile* last = nullptr;  // the file being decompressed
    size_t lastIndex = 0;
    int lastFd = -1;
    std::string failed;

    ExtractionPass(const std::vector<std::string>& k, const std::function<int(size_t)>& destination,
                   const std::function<void(size_t)>& done)
        : keys(k), destinationOf(destination), written(done), found(k.size(), false) {}

    // Indexes the keys; false (error set) for one that is not an identifier.
    bool indexKeys(std::string& error) {
        wanted.reserve(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!MsiPackage::isIdentifier(keys[i])) {
                error = "file key is not an identifier: " + keys[i];
                return false;
            }
            wanted.insert_or_assign(keys[i], i);
        }
        return true;
    }
    bool complete() const { return foundCount == wanted.size(); }

    // Opens the destination of a wanted file not found before; -1 to skip it.
    int claim(size_t id) {
        if (found[id]) return -1;  // a second file of the same name
        const int fd = destinationOf(id);
        if (fd < 0) return -1;
        found[id] = true;
        ++foundCount;
        return fd;
    }

    size_t want(std::string_view name) override {
        const auto it = wanted.find(name);
        return it == wanted.end() || found[it->second] ? kSkip : it->second;
    }
    int open(size_t id) override { return claim(id); }
    void done(size_t id) override { written(id); }

    // Writes out the file the cabinet library finished decompressing and gives its memory back.
    void flush() {
        if (last == nullptr) return;
        GBytes* bytes = lib().gcab_file_get_bytes(last);
        gsize size = 0;
        const auto* data = bytes ? static_cast<const char*>(lib().g_bytes_get_data(bytes, &size)) : nullptr;
        bool ok = bytes != nullptr && host::writeFully(lastFd, std::string_view(data, size));
        ok = ::close(lastFd) == 0 && ok;
        GBytes* empty = lib().g_bytes_new(nullptr, 0);
        lib().gcab_file_set_bytes(last, empty);
        lib().g_bytes_unref(empty);
        if (!ok && failed.empty()) failed = keys[lastIndex];
        last = nullptr;
        lastFd = -1;
        if (ok) written(lastIndex);
    }

    // The cabinet library's choice of a file: the one before it is written out first; true to decompress this one.
    static gboolean select(GCabFile* file, gpointer data) {
        auto* p = static_cast<ExtractionPass*>(data);
        p->flush();
        if (!p->failed.empty()) return FALSE;
        const auto it = p->wanted.find(lib().gcab_file_get_name(file));
        if (it == p->wanted.end()) return FALSE;
        const int fd = p->claim(it->second);
        if (fd < 0) return FALSE;
        p->last = file;
        p->lastIndex = it->second;
        p->lastFd = fd;
        return TRUE;
    }

    // Extracts with the cabinet library from the start of the stream; false (error set) on a failure.
    bool extractWithLibrary(GInputStream* in, const std::string& cabinet, std::string& error) {
        GError* err = nullptr;
        GRef<GCabCabinet> cab(lib().gcab_cabinet_new());
        if (!lib().gcab_cabinet_load(cab.get(), in, nullptr, &err)) {
            error = takeError(err, "damaged cabinet " + cabinet);
            return false;
        }
        const bool extracted = lib().gcab_cabinet_extract(cab.get(), nullptr, select, nullptr, this, nullptr, &err);
        if (extracted) {
            flush();
        } else if (lastFd >= 0) {
            ::close(lastFd);
            last = nullptr;
            lastFd = -1;
        }
        if (!extracted) {
            error = takeError(err, "cannot extract cabinet " + cabinet);
            return false;
        }
        if (!failed.empty()) {
            error = "cannot write file " + failed;
            return false;
        }
        return true;
    }

    // False (error set) when a wanted file was in no cabinet.
    bool allFound(std::string& error) const {
        for (const auto& k : keys) {
            if (!found[wanted.at(k)]) {
                error = "file not found in the package's cabinets: " + k;
                return false;
            }
        }
        return true;
    }
};

}  // namespace

bool MsiPackage::extractFiles(const std::vector<std::string>& keys, const std::function<int(size_t)>& destination,
                              const std::function<void(size_t)>& done, std::string& error) const {
    // Each file is written to the descriptor its caller opened (through the host's confined calls): no cabinet reader
    // opens a path of its own.
    ExtractionPass pass(keys, destination, done);
    if (!pass.indexKeys(error)) return false;
    for (const Media& m : media_) {
        if (pass.complete()) break;
        if (m.cabinet.empty()) continue;
        GRef<GInputStream> in = db_->openCabinet(path_, m, error);
        if (!in) return false;
        StreamSource source(in.get());
        std::string why;
        switch (CabinetReader::extract(source, pass, why)) {
            case CabinetReader::Result::Extracted:
                continue;
            case CabinetReader::Result::Damaged:
                error = "damaged cabinet " + m.cabinet + ": " + why;
                return false;
            case CabinetReader::Result::WriteFailed:
                error = why;
                return false;
            case CabinetReader::Result::Unsupported:
                break;
        }
        if (!source.seek(0)) {
            error = "cannot read cabinet " + m.cabinet;
            return false;
        }
        if (!pass.extractWithLibrary(in.get(), m.cabinet, error)) return false;
    }
    return pass.allFound(error);
}

}  // namespace vantu::msi
