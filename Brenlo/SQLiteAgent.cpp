// The agent's life: open with the encryption probe and conversion, the ".check" bookkeeping, the integrity
// check and recovery, close.
#include "Brenlo/SQLiteAgent.h"

#include <map>

#include "Brenlo/DatabaseKey.h"
#include "Y4Foundation/Y4Assert.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4FileUtil.h"
#include "Y4Foundation/Y4RecursiveLock.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/win/DebugApi.h"
#include "platform/win/ThreadApi.h"

namespace Zorv {

namespace {

// The ".check" file is opened without sharing, so the open is tried up to this many times,
// yielding between tries.
constexpr int kCheckFileOpenTries = 20;
constexpr int kReadWrite = SQLITE_OPEN_READWRITE;

using OpenKey = std::pair<Y4String, Y4String>;

// Counts, per pair of check-file path and module path, how many agents in this process have
// registered. Only the first registration writes the module's line and only the last release
// removes it.
std::map<OpenKey, int32_t>& openCounts() {
    static std::map<OpenKey, int32_t> counts;
    return counts;
}

// A recursive lock guards the counts and the check-file update that follows them.
Y4RecursiveLock& bookkeepingLock() {
    static Y4RecursiveLock lock;
    return lock;
}

class BookkeepingHold {
public:
    BookkeepingHold() { bookkeepingLock().lock(); }
    ~BookkeepingHold() { bookkeepingLock().unlock(); }
    BookkeepingHold(const BookkeepingHold&) = delete;
    BookkeepingHold& operator=(const BookkeepingHold&) = delete;
};

// The conversion target: a final ".db" (any case) replaced; empty when the path has none, since the target
// would then be the database itself.
Y4String conversionTarget(const Y4String& path, int direction) {
    const int32_t n = path.length();
    // For example, "data.DB" with direction 1 gives "data_encrypt.db"; a path shorter than three
    // characters or without the suffix gives an empty string.
    if (n < 3 || !path.substring(n - 3).equalsIgnoreCase(u".db")) return {};
    return path.substring(0, n - 3) + (direction == 1 ? u"_encrypt.db" : u"_decrypt.db");
}

void closeConnection(sqlite3*& db) {
    // The reference is nulled, so a second call does nothing.
    if (db != nullptr) sqlite3_close_v2(db);
    db = nullptr;
}

// Runs one statement to its end; true when it finished.
bool runStatement(sqlite3_stmt* statement) {
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    // finalize runs even after a step error, and both the finalize and the step must succeed.
    return sqlite3_finalize(statement) == SQLITE_OK && rc == SQLITE_DONE;
}

bool runSql(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The first column of every row of a select; false when the select fails.
bool selectTexts(sqlite3* db, const char* sql, std::vector<std::string>& out) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // A NULL column is stored as an empty string.
        out.emplace_back(text != nullptr ? text : "");
    }
    return sqlite3_finalize(statement) == SQLITE_OK && rc == SQLITE_DONE;
}

bool countRows(sqlite3* db, const std::string& sql, int64_t& count) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return false;
    bool ok = sqlite3_step(statement) == SQLITE_ROW;
    if (ok) count = sqlite3_column_int64(statement, 0);
    return sqlite3_finalize(statement) == SQLITE_OK && ok;
}

// Creates one schema object from its stored text; a text holding more than one statement is refused.
bool createSchemaObject(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, &tail) != SQLITE_OK || statement == nullptr) return false;
    // Only blanks and semicolons may follow the statement, so "CREATE TABLE t(x); DROP TABLE u" is
    // refused.
    for (; tail != nullptr && *tail != 0; ++tail) {
        if (*tail != ' ' && *tail != ';' && *tail != '\t' && *tail != '\r' && *tail != '\n') {
            sqlite3_finalize(statement);
            return false;
        }
    }
    return runStatement(statement);
}

}  // namespace

SQLiteAgent::SQLiteAgent() { ensureCipherDefaults(); }

SQLiteAgent::~SQLiteAgent() = default;

bool SQLiteAgent::open(DBInfo& info) {
    if (!openDB(info)) return false;
    if (!info.checkOnOpen) return true;
    // registerOpen returns true only when the check file can't be read or already lists this
    // module, so the integrity check runs only then.
    if (!registerOpen()) return true;
    if (checkIntegrity()) return true;
    if ((info.openFlags & kReadWrite) == 0) {
        // Recovery rewrites the file: a reader leaves it as it is.
        OutputDebugStringW(u"SQLiteAgent: integrity check failed on a read-only open; file left as it is");
        return true;
    }
    // close releases this open's mark and clears opened, and recover refuses to run while opened
    // is set.
    close();
    if (!recover(info.path)) return false;
    if (!openDB(info)) return false;
    // The result is ignored: the file was just rebuilt, so no second check is wanted.
    registerOpen();
    return true;
}

bool SQLiteAgent::openDB(DBInfo& info) {
    bool keyed = false;
    try {
        for (;;) {
            // A failed open is reported to the error handler; any answer other than kAccept makes
            // the loop try the open again.
            int rc = openDatabase(info.path, &connection, info.openFlags);
            if (rc != SQLITE_OK) {
                Y4String message(connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(rc));
                writeDiagnostic(u"sqlite error open fail : ", message);
                closeConnection(connection);
                Query none;
                if (handleError(rc, message, none) == Answer::kAccept) return false;
                continue;
            }
            if (!info.encrypted) break;
            // The second pass, after the probe has decided the file is encrypted, opens with the
            // key.
            if (keyed) {
                keyConnection(connection, info.path, info.openFlags);
                if (connection == nullptr) throw Y4Exception(u"SQLiteAgent::openDB()", 0);
                break;
            }
            // An unkeyed read of sqlite_master succeeds only on a plain file; the 200 ms busy
            // timeout lets short locks pass before a BUSY answer.
            sqlite3_busy_timeout(connection, 200);
            int probe = sqlite3_exec(connection, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
            // The probe connection is closed on each pass, and the next pass reopens the file in
            // the form that was decided.
            closeConnection(connection);
            if (probe == SQLITE_BUSY || probe == SQLITE_LOCKED) {
                // Another writer holds the file: wait for it instead of taking the file for an encrypted one.
                continue;
            }
            if (probe == SQLITE_OK) {
                // A plain file is kept plain in modes 0 and 2, with info.encrypted cleared so
                // later code treats it as plain. In mode 1 it is converted and then reopened
                // keyed. If conversion fails, it stays plain.
                if (info.storageMode == 0 || info.storageMode == 2) {
                    info.encrypted = false;
                } else if (convertStorage(info, 1)) {
                    keyed = true;
                } else {
                    info.encrypted = false;
                }
            } else if (info.storageMode == 2) {
                if (convertStorage(info, 2)) {
                    info.encrypted = false;
                } else {
                    keyed = true;
                }
            } else {
                keyed = true;
            }
        }
        // recover needs to know whether this open was keyed, so that its dump connection is keyed
        // the same way.
        _openedEncrypted = info.encrypted;
        setMaxSize(static_cast<unsigned>(info.maxSizeKB));
        opened = 1;
        // A shared hold on the path is kept until close resets it.
        _hold = vantu::db::PathHold::acquire(info.path.c_str(), false);
        return true;
    } catch (...) {
        Y4String message(connection != nullptr ? sqlite3_errmsg(connection) : "");
        writeDiagnostic(u"sqlite error open fail exception : ", message);
        closeConnection(connection);
        throw Y4Exception(u"SQLiteAgent::openDB()", 0);
    }
}

bool SQLiteAgent::convertStorage(DBInfo& info, int direction) {
    // A reader cannot write the converted copy.
    if ((info.openFlags & kReadWrite) == 0) return false;
    const Y4String target = conversionTarget(info.path, direction);
    if (target.isEmpty()) return false;
    std::string sourceHost;
    std::string targetHost;
    // The ATTACH statement binds the host-path form of the attached file, so both forms are
    // resolved before any connection is opened.
    if (!vantu::db::hostFilePath(info.path.c_str(), sourceHost)) return false;
    sqlite3* source = nullptr;
    sqlite3* copy = nullptr;
    if (openDatabase(info.path, &source, info.openFlags) != SQLITE_OK) {
        closeConnection(source);
        return false;
    }
    if (direction == 2) keyConnection(source, info.path, info.openFlags);
    if (source == nullptr) return false;
    // Any earlier target is removed so the copy starts empty.
    deleteFile(target);
    if (openDatabase(target, &copy, info.openFlags) != SQLITE_OK ||
        !vantu::db::hostFilePath(target.c_str(), targetHost)) {
        closeConnection(source);
        closeConnection(copy);
        deleteFile(target);
        return false;
    }
    if (direction == 1) keyConnection(copy, target, info.openFlags);
    if (copy == nullptr) {
        closeConnection(source);
        deleteFile(target);
        return false;
    }

    bool ok = true;
    std::vector<std::string> schema;
    ok = selectTexts(source, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%';",
                     schema);
    // An empty schema copies nothing, so ok stays true and the empty copy still replaces the
    // original.
    if (ok && !schema.empty()) {
        ok = runSql(copy, "BEGIN;");
        for (size_t i = 0; ok && i < schema.size(); ++i) ok = createSchemaObject(copy, schema[i]);
        ok = ok && runSql(copy, "COMMIT;");
        if (!ok) runSql(copy, "ROLLBACK;");

        // Rows are copied on the connection that holds the plain side as main; the other side is attached with
        // the key bound, never spliced into the text.
        sqlite3* worker = direction == 1 ? source : copy;
        const std::string& attached = direction == 1 ? targetHost : sourceHost;
        std::vector<std::string> tables;
        if (ok) {
            sqlite3_stmt* attach = nullptr;
            const std::string key = databaseKey().toUtf8();
            ok = sqlite3_prepare_v2(worker, "ATTACH ?1 AS encrypt_db KEY ?2", -1, &attach, nullptr) == SQLITE_OK;
            ok = ok && sqlite3_bind_text(attach, 1, attached.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                 sqlite3_bind_text(attach, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) == SQLITE_OK;
            // runStatement is evaluated first, so the attach statement is finalized even when
            // binding failed.
            ok = attach != nullptr ? runStatement(attach) && ok : false;
        }
        if (ok) {
            ok = selectTexts(source,
                             "SELECT tbl_name FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
                             "AND type = 'table';",
                             tables);
            bool hasSequence = false;
            std::vector<std::string> sequence;
            if (ok && selectTexts(source, "SELECT name FROM sqlite_master WHERE name = 'sqlite_sequence';", sequence)) {
                hasSequence = !sequence.empty();
            }
            // The plain side is always main. Encrypting copies main into encrypt_db; decrypting
            // copies encrypt_db into main, on the copy's connection.
            const std::string to = direction == 1 ? "encrypt_db." : "main.";
            const std::string from = direction == 1 ? "main." : "encrypt_db.";
            ok = ok && runSql(worker, "BEGIN;");
            for (size_t i = 0; ok && i < tables.size(); ++i) {
                const std::string name = quotedIdentifier(tables[i]);
                ok = runSql(worker, ("INSERT INTO " + to + name + " SELECT * FROM " + from + name + ";").c_str());
                // Starting the two counts at different values means a failed count can never pass
                // as equal; every table's row counts must match.
                int64_t have = -1;
                int64_t want = -2;
                ok = ok && countRows(worker, "SELECT count(*) FROM " + to + name, have) &&
                     countRows(worker, "SELECT count(*) FROM " + from + name, want) && have == want;
            }
            // AUTOINCREMENT counters: without them deleted keys would come back.
            if (ok && hasSequence) {
                ok = runSql(worker, ("DELETE FROM " + to + "sqlite_sequence;").c_str()) &&
                     runSql(
                         worker,
                         ("INSERT INTO " + to + "sqlite_sequence SELECT * FROM " + from + "sqlite_sequence;").c_str());
            }
            ok = ok && runSql(worker, "COMMIT;");
            if (!ok) runSql(worker, "ROLLBACK;");
            runSql(worker, "DETACH encrypt_db;");
        }
    }
    closeConnection(source);
    closeConnection(copy);
    // On failure the partial target is deleted and the original file is left untouched.
    if (!ok) {
        deleteFile(target);
        return false;
    }
    // Windows refuses to replace a file another program holds open; so does the move here.
    auto exclusive = vantu::db::PathHold::acquire(info.path.c_str(), true);
    // The converted copy replaces the original path, and the original is not kept; the exclusive
    // hold ends when exclusive goes out of scope.
    if (exclusive == nullptr || !moveFile(info.path, target, true)) {
        deleteFile(target);
        writeDiagnostic(u"Failed to overwrite db file.", Y4String());
        return false;
    }
    return true;
}

bool SQLiteAgent::registerOpen() {
    if (!opened) return false;
    // The key pairs the check file with this module's path, which is stored as one line in that
    // file.
    openKey = OpenKey(path + u".check", getModulePath());
    BookkeepingHold hold;
    auto& counts = openCounts();
    auto it = counts.find(openKey);
    // A later open of the same pair in this process only raises the count and never asks for a
    // check.
    if (it != counts.end() && it->second >= 1) {
        ++it->second;
        return false;
    }
    counts[openKey] = 1;
    Y4File file;
    std::set<Y4String> lines;
    // A check file that can't be read or locked asks for a check.
    if (!readCheckFile(file, openKey.first, true, lines)) return true;
    // A line already present means an earlier session did not release its mark, so a check is
    // asked for.
    if (lines.count(openKey.second) != 0) return true;
    lines.insert(openKey.second);
    writeCheckFile(file, lines);
    file.close();
    return false;
}

bool SQLiteAgent::releaseOpen() {
    if (openKey.first.isEmpty()) return false;
    BookkeepingHold hold;
    auto& counts = openCounts();
    auto it = counts.find(openKey);
    if (it == counts.end()) return false;
    // Only the last holder in the process removes the line.
    if (--it->second > 0) return false;
    counts.erase(it);
    Y4File file;
    std::set<Y4String> lines;
    if (!readCheckFile(file, openKey.first, false, lines)) return false;
    const bool had = lines.erase(openKey.second) != 0;
    if (had) writeCheckFile(file, lines);
    file.close();
    // The check file is deleted once no module is listed in it; the result tells whether this
    // module's line was found.
    if (had && lines.empty()) return deleteFile(openKey.first);
    return had;
}

bool SQLiteAgent::readCheckFile(Y4File& file, const Y4String& checkPath, bool create, std::set<Y4String>& lines) {
    if (pathExists(checkPath)) {
        // Opening without sharing: another program updating the file makes the open fail for a moment.
        bool had = false;
        for (int attempt = 0; attempt < kCheckFileOpenTries && !had; ++attempt) {
            if (file.open(checkPath, true)) {
                // On success the file stays open and locked, so the caller's write happens under
                // the same lock.
                had = vantu::db::lockDescriptorExclusive(file.descriptor());
                if (!had) file.close();
            }
            if (!had) SwitchToThread();
        }
        if (!had) return false;
    } else {
        if (!create || !file.create(checkPath)) return false;
        if (!vantu::db::lockDescriptorExclusive(file.descriptor())) {
            file.close();
            return false;
        }
    }
    const int64_t size = file.seek(0, Y4File::kEnd) ? file.position() : -1;
    if (size < 0 || !file.seek(0, Y4File::kBegin)) return false;
    // The text is UTF-16: a file of 7 bytes gives 4 code units, and the last unit's high byte
    // stays zero.
    std::u16string text(static_cast<size_t>(size + 1) / 2, u'\0');
    size_t done = 0;
    auto bytes = reinterpret_cast<char*>(text.data());
    while (done < static_cast<size_t>(size)) {
        int n = file.read(bytes + done, static_cast<uint32_t>(static_cast<size_t>(size) - done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    size_t nul = text.find(u'\0');
    // The text is cut at the first NUL.
    if (nul != std::u16string::npos) text.resize(nul);
    for (const Y4String& line : splitText(Y4String(std::move(text)), u"\r\n")) lines.insert(line);
    return true;
}

void SQLiteAgent::writeCheckFile(Y4File& file, const std::set<Y4String>& lines) {
    file.seek(0, Y4File::kBegin);
    for (const Y4String& line : lines) {
        Y4String text = Y4String::formatted(u"%@\r\n", line);
        file.write(text.c_str(), static_cast<uint32_t>(text.length()) * 2);
    }
    // Each line is written as UTF-16 with CRLF at length times 2 bytes, and the size is then cut
    // so that an older, longer content leaves no tail.
    file.setSize(file.position());
}

bool SQLiteAgent::checkIntegrity() {
    if (!isOpenDB()) {
        g_y4AssertHandler(u"isOpenDB()", u"need Opened Database", u"Zorv::SQLiteAgent::checkIntegrity",
                          u"Brenlo/SQLiteAgent", 320);
        return false;
    }
    Query query(Y4String(u"PRAGMA quick_check"));
    DBResultSet result;
    if (!executeSelectQueryImpl(connection, query, result)) return false;
    DBRecord* row = result.first();
    // Only the first row is read, and it must be text equal to "ok".
    if (row == nullptr || row->values.empty() || row->values[0]->type != DBData::kText) return false;
    return std::string(static_cast<const char*>(row->value(0))) == "ok";
}

bool SQLiteAgent::recover(const Y4String& databaseFile) {
    // recover runs only on a closed agent, because it rewrites and replaces the file.
    if (opened) return false;
    Y4String dumpName;
    // The dump goes to the first free name: "x.db.temp0.dbm", then "x.db.temp1.dbm", and so on.
    for (int n = 0;; ++n) {
        dumpName = Y4String::formatted(u"%@%d.dbm", databaseFile + u".temp", n);
        if (!pathExists(dumpName)) break;
    }
    // The damaged file is dumped through a connection of its own, keyed when it was opened encrypted.
    sqlite3* db = nullptr;
    if (openDatabase(databaseFile, &db, SQLITE_OPEN_READONLY) != SQLITE_OK) {
        closeConnection(db);
        return false;
    }
    if (_openedEncrypted) keyConnection(db, databaseFile, SQLITE_OPEN_READONLY);
    if (db == nullptr) return false;
    bool dumped = dumpConnection(db, dumpName);
    closeConnection(db);
    if (!dumped) {
        deleteFile(dumpName);
        return false;
    }
    // The rebuilt file replaces the damaged one only once the whole dump has been restored into it.
    Y4String rebuilt;
    for (int n = 0;; ++n) {
        rebuilt = Y4String::formatted(u"%@%d.dbr", databaseFile + u".temp", n);
        if (!pathExists(rebuilt)) break;
    }
    // The dump is restored into a fresh file and then deleted, whether the restore worked or not.
    bool ok = restore(dumpName, rebuilt);
    deleteFile(dumpName);
    if (ok) {
        auto exclusive = vantu::db::PathHold::acquire(databaseFile.c_str(), true);
        // The damaged file is moved to ".recovered.bak", overwriting any earlier backup. If the
        // rebuilt file then can't take its place, the backup is moved back.
        ok = exclusive != nullptr && moveFile(databaseFile + u".recovered.bak", databaseFile, true);
        if (ok && !moveFile(databaseFile, rebuilt, true)) {
            moveFile(databaseFile, databaseFile + u".recovered.bak", true);
            ok = false;
        }
    }
    if (!ok) deleteFile(rebuilt);
    return ok;
}

void SQLiteAgent::close() {
    // The mark is released while opened is still set, because releaseOpen depends on openKey from
    // this open.
    if (opened) releaseOpen();
    closeConnection(connection);
    _hold.reset();
    opened = 0;
}

}  // namespace Zorv
