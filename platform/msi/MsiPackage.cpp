#include "platform/msi/MsiPackage.h"

#include <unistd.h>

#include <cerrno>
#include <unordered_set>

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

}  // namespace

struct MsiPackage::Db {
    GRef<LibmsiDatabase> handle;

    // Runs a query and calls row for each record. A table the package does not have reads as empty.
    bool each(const char* sql, const std::function<void(LibmsiRecord*)>& row, std::string& error,
              LibmsiRecord* params = nullptr) const {
        GError* err = nullptr;
        GRef<LibmsiQuery> q(lib().libmsi_query_new(handle.get(), sql, &err));
        if (!q) {
            lib().g_clear_error(&err);
            return true;
        }
        if (!lib().libmsi_query_execute(q.get(), params, &err)) {
            error = takeError(err, "query failed");
            return false;
        }
        while (true) {
            GRef<LibmsiRecord> rec(lib().libmsi_query_fetch(q.get(), &err));
            if (!rec) break;
            row(rec.get());
        }
        // Fetching past the last row reports "no more items"; that is the normal end.
        lib().g_clear_error(&err);
        lib().libmsi_query_close(q.get(), nullptr);
        return true;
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
    const Db& db = *db_;
    GError* err = nullptr;
    GRef<LibmsiSummaryInfo> si(lib().libmsi_summary_info_new(db.handle.get(), 0, &err));
    if (si) {
        const gchar* uuid = lib().libmsi_summary_info_get_string(si.get(), LIBMSI_PROPERTY_UUID, &err);
        if (uuid) packageCode_ = uuid;
    }
    lib().g_clear_error(&err);

    bool ok = db.each(
                  "SELECT `Property`, `Value` FROM `Property`",
                  [&](LibmsiRecord* r) { properties_[field(r, 1)] = field(r, 2); }, error) &&
              db.each(
                  "SELECT `Directory`, `Directory_Parent`, `DefaultDir` FROM `Directory`",
                  [&](LibmsiRecord* r) {
                      directories_.push_back({field(r, 1), field(r, 2), field(r, 3)});
                  },
                  error) &&
              db.each(
                  "SELECT `Component`, `ComponentId`, `Directory_`, `Attributes`, `KeyPath` FROM `Component`",
                  [&](LibmsiRecord* r) {
                      components_.push_back({field(r, 1), field(r, 2), field(r, 3), field(r, 5), intField(r, 4)});
                  },
                  error) &&
              db.each(
                  "SELECT `File`, `Component_`, `FileName`, `FileSize`, `Attributes`, `Sequence` FROM `File`",
                  [&](LibmsiRecord* r) {
                      files_.push_back(
                          {field(r, 1), field(r, 2), field(r, 3), intField(r, 4), intField(r, 5), intField(r, 6)});
                  },
                  error) &&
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

bool MsiPackage::isIdentifier(const std::string& key) {
    if (key.empty() || key == "." || key == "..") return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
            return false;
    return true;
}

bool MsiPackage::extractFiles(const std::vector<std::string>& keys,
                              const std::function<int(const std::string&)>& destination,
                              const std::function<void(const std::string&)>& done, std::string& error) const {
    // Each file is decompressed into memory and written to the descriptor its caller opened (through the host's
    // confined calls): the cabinet library opens no path of its own. A file is written out, and its memory given
    // back, once the next one starts or the cabinet ends.
    struct Pass {
        std::unordered_set<std::string> wanted;
        std::unordered_set<std::string> found;
        const std::function<int(const std::string&)>* destination;
        const std::function<void(const std::string&)>* done;
        GCabFile* last = nullptr;  // the file being decompressed
        std::string lastName;
        int lastFd = -1;
        std::string refused;
        std::string failed;

        void flush() {
            if (last == nullptr) return;
            GBytes* bytes = lib().gcab_file_get_bytes(last);
            gsize size = 0;
            const auto* data = bytes ? static_cast<const char*>(lib().g_bytes_get_data(bytes, &size)) : nullptr;
            bool ok = bytes != nullptr;
            for (gsize written = 0; ok && written < size;) {
                const ssize_t n = ::write(lastFd, data + written, size - written);
                if (n < 0 && errno == EINTR) continue;
                ok = n > 0;
                if (ok) written += static_cast<gsize>(n);
            }
            ok = ::close(lastFd) == 0 && ok;
            GBytes* empty = lib().g_bytes_new(nullptr, 0);
            lib().gcab_file_set_bytes(last, empty);
            lib().g_bytes_unref(empty);
            if (!ok && failed.empty()) failed = lastName;
            const std::string name = lastName;
            last = nullptr;
            lastName.clear();
            lastFd = -1;
            if (ok) (*done)(name);
        }
    } pass;
    for (const auto& k : keys) {
        if (!isIdentifier(k)) {
            error = "file key is not an identifier: " + k;
            return false;
        }
        pass.wanted.insert(k);
    }
    pass.destination = &destination;
    pass.done = &done;

    for (const Media& m : media_) {
        if (pass.found.size() == pass.wanted.size()) break;
        if (m.cabinet.empty()) continue;
        GError* err = nullptr;
        GRef<GInputStream> in;
        if (m.cabinet[0] == '#') {
            // The package's own stream, read in place as the cabinet is walked.
            GRef<LibmsiRecord> name(lib().libmsi_record_new(1));
            lib().libmsi_record_set_string(name.get(), 1, m.cabinet.c_str() + 1);
            db_->each(
                "SELECT `Data` FROM `_Streams` WHERE `Name` = ?",
                [&](LibmsiRecord* r) {
                    if (!in) in.reset(lib().libmsi_record_get_stream(r, 1));
                },
                error, name.get());
            if (!in || !lib().g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(in.get()),
                                                         lib().g_seekable_get_type())) {
                error = "embedded cabinet not found: " + m.cabinet.substr(1);
                return false;
            }
        } else {
            if (!isIdentifier(m.cabinet)) {
                error = "cabinet name is not a plain file name: " + m.cabinet;
                return false;
            }
            const std::string dir = path_.substr(0, path_.rfind('/') + 1);
            GRef<GFile> f(lib().g_file_new_for_path((dir + m.cabinet).c_str()));
            in.reset(reinterpret_cast<GInputStream*>(lib().g_file_read(f.get(), nullptr, &err)));
            if (!in) {
                error = takeError(err, "cannot open cabinet " + m.cabinet);
                return false;
            }
        }
        GRef<GCabCabinet> cab(lib().gcab_cabinet_new());
        if (!lib().gcab_cabinet_load(cab.get(), in.get(), nullptr, &err)) {
            error = takeError(err, "damaged cabinet " + m.cabinet);
            return false;
        }
        auto select = [](GCabFile* file, gpointer data) -> gboolean {
            auto* p = static_cast<Pass*>(data);
            p->flush();
            const std::string name = lib().gcab_file_get_name(file);
            if (!p->refused.empty() || !p->failed.empty() || !p->wanted.count(name) || p->found.count(name))
                return FALSE;
            const int fd = (*p->destination)(name);
            if (fd < 0) return FALSE;
            p->found.insert(name);
            p->last = file;
            p->lastName = name;
            p->lastFd = fd;
            return TRUE;
        };
        const bool extracted = lib().gcab_cabinet_extract(cab.get(), nullptr, select, nullptr, &pass, nullptr, &err);
        if (extracted) {
            pass.flush();
        } else if (pass.lastFd >= 0) {
            ::close(pass.lastFd);
            pass.last = nullptr;
            pass.lastFd = -1;
        }
        if (!extracted) {
            error = takeError(err, "cannot extract cabinet " + m.cabinet);
            return false;
        }
        if (!pass.failed.empty()) {
            error = "cannot write file " + pass.failed;
            return false;
        }
    }
    for (const auto& k : pass.wanted) {
        if (!pass.found.count(k)) {
            error = "file not found in the package's cabinets: " + k;
            return false;
        }
    }
    return true;
}

}  // namespace vantu::msi
