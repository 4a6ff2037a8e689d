/*
 * Opens and keys the suite's SQLCipher databases and provides small helpers for diagnostics and
 * SQL identifiers. ensureCipherDefaults runs once per process and is called again by every
 * openDatabase, so the defaults are in place before any file connection exists. keyConnection then
 * uses openDatabase to reopen the same path when a key attempt leaves a connection that cannot
 * read the file.
 */
#include "Brenlo/SqlCipher.h"

#include <cstdio>
#include <mutex>

#include "Brenlo/DatabaseKey.h"
#include "platform/db/DatabaseFiles.h"

namespace Zorv {

void ensureCipherDefaults() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
            // The statement result is ignored: if the defaults cannot be set, connections simply
            // open with the library's own defaults.
            sqlite3_exec(db,
                         "PRAGMA cipher_default_kdf_iter = 4000;PRAGMA cipher_default_page_size = 1024;"
                         "PRAGMA cipher_default_use_hmac = OFF;",
                         nullptr, nullptr, nullptr);
        }
        // Runs whether or not the open succeeded, because SQLite can return a handle even from a
        // failed open.
        sqlite3_close_v2(db);
    });
}

int openDatabase(const Y4String& windowsPath, sqlite3** db, int flags) {
    ensureCipherDefaults();
    *db = nullptr;
    std::string hostPath;
    if (!vantu::db::hostFilePath(windowsPath.c_str(), hostPath)) return SQLITE_CANTOPEN;
    return sqlite3_open_v2(hostPath.c_str(), db, flags, nullptr);
}

void keyConnection(sqlite3*& db, const Y4String& windowsPath, int flags) {
    const std::string key = databaseKey().toUtf8();
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    // Only SQLITE_NOTADB leads to a retry; success and any other error leave the first connection
    // with the caller.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_NOTADB) return;
    // A connection that failed to read keeps failing whatever its settings: the second try is a new connection.
    sqlite3_close_v2(db);
    // On failure this returns with db as openDatabase left it.
    if (openDatabase(windowsPath, &db, flags) != SQLITE_OK) return;
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    sqlite3_exec(db, "PRAGMA cipher_use_hmac = ON;", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_NOTADB) return;
    sqlite3_close_v2(db);
    // The third connection is keyed with the defaults again, so the caller sees the same read
    // error as on the first try.
    if (openDatabase(windowsPath, &db, flags) != SQLITE_OK) return;
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
}

void writeDiagnostic(const char16_t* prefix, const Y4String& message) {
    // A newline is appended and stdout flushed so each diagnostic appears at once as a whole line.
    std::string line = (Y4String(prefix) + message).toUtf8();
    line += '\n';
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

// Example: a"b becomes "a""b", which SQL reads back as the name a"b.
std::string quotedIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

}  // namespace Zorv
