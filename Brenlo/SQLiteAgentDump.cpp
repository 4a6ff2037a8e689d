// Dump to and restore from the SQL text of the 3.7.7 command-line shell.
#include <cstdio>
#include <cstring>

#include "Brenlo/SQLiteAgent.h"
#include "Y4Foundation/Y4FileUtil.h"
#include "Y4Foundation/Y4Lock.h"
#include "platform/db/DatabaseFiles.h"

namespace Zorv {

namespace {

// A text literal for SQL: single quotes around, every single quote doubled.
std::string quotedLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    out += '\'';
    return out;
}

// Each statement of a restore may run this many steps of SQLite's virtual machine (checked every
// kRestoreProgressInterval steps): far more than an index over the largest table needs.
constexpr int kRestoreProgressInterval = 1000;
constexpr int kRestoreStatementBudget = 1000000;

// What a restore lets a dump file do. A dump file is outside input, so its statements may be only of the kinds the
// dump format writes: its two PRAGMAs, the transaction, CREATE statements, INSERT ... VALUES rows, the
// sqlite_sequence DELETE and ANALYZE, all on the new file. No other PRAGMA (temp_store_directory ...), no SELECT of
// its own, no virtual table module, nothing that fires a trigger or reads a view: a dump creates its triggers and
// views after its rows. `checking` is set while a statement of the file is prepared; what SQLite runs on its own
// behalf (ANALYZE reading its statistics back) is not held to it.
struct RestoreAuthority {
    bool checking = false;
    int budget = 0;

    static int authorize(void* self, int action, const char* first, const char*, const char*, const char* inside) {
        if (action == SQLITE_ATTACH || action == SQLITE_DETACH) return SQLITE_DENY;
        if (!static_cast<RestoreAuthority*>(self)->checking) return SQLITE_OK;
        if (inside != nullptr) return SQLITE_DENY;
        switch (action) {
            case SQLITE_PRAGMA:
                return first != nullptr && (sqlite3_stricmp(first, "foreign_keys") == 0 ||
                                            sqlite3_stricmp(first, "writable_schema") == 0)
                           ? SQLITE_OK
                           : SQLITE_DENY;
            case SQLITE_SELECT:
            case SQLITE_RECURSIVE:
            case SQLITE_CREATE_VTABLE:
            case SQLITE_DROP_VTABLE:
                return SQLITE_DENY;
            default:
                return SQLITE_OK;
        }
    }
    static int spend(void* self) { return --static_cast<RestoreAuthority*>(self)->budget < 0 ? 1 : 0; }

    // Runs the statements of a text one by one, each prepared under the rules and run within its budget.
    int run(sqlite3* db, const std::string& text) {
        const char* next = text.c_str();
        int rc = SQLITE_OK;
        while (rc == SQLITE_OK && next != nullptr && *next != 0) {
            sqlite3_stmt* statement = nullptr;
            checking = true;
            rc = sqlite3_prepare_v2(db, next, -1, &statement, &next);
            checking = false;
            if (rc != SQLITE_OK) break;
            if (statement == nullptr) continue;  // a comment or a lone semicolon
            budget = kRestoreStatementBudget;
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
            sqlite3_finalize(statement);
        }
        return rc;
    }
};

}  // namespace

struct SQLiteAgent::DumpState {
    sqlite3* db;
    FILE* out;
    bool writableSchema = false;
    bool writeFailed = false;

    // Text mode: every line end is written as CR LF.
    void write(const char* text) {
        // Runs between line ends go out whole: a 1 KB blob is a 2 KB line.
        for (const char* p = text; *p != 0;) {
            const size_t run = std::strcspn(p, "\n");
            if (run > 0 && std::fwrite(p, 1, run, out) != run) writeFailed = true;
            p += run;
            if (*p == '\n') {
                if (std::fwrite("\r\n", 1, 2, out) != 2) writeFailed = true;
                ++p;
            }
        }
    }
    void write(const std::string& text) { write(text.c_str()); }
};

bool SQLiteAgent::dump(const Y4String& file) {
    Y4ScopedLock<Y4Mutex> hold(mutex);
    if (pathExists(file) || !opened) return false;
    return dumpConnection(connection, file);
}

bool SQLiteAgent::dumpConnection(sqlite3* db, const Y4String& file) {
    Y4ScopedLock<Y4Mutex> hold(mutex);
    if (pathExists(file)) return false;
    if (sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // The dump holds every row of the database: only its owner may read it.
    FILE* out = vantu::db::openPrivateFile(file.c_str(), "w");
    if (out == nullptr) {
        sqlite3_exec(db, "PRAGMA writable_schema=OFF", nullptr, nullptr, nullptr);
        return false;
    }
    DumpState state{db, out};
    state.write("PRAGMA foreign_keys=OFF;\n");
    state.write("BEGIN TRANSACTION;\n");
    dumpSchemaQuery(
        "SELECT name, type, sql FROM sqlite_master WHERE sql NOT NULL AND type=='table' AND name!='sqlite_sequence'",
        state);
    dumpSchemaQuery("SELECT name, type, sql FROM sqlite_master WHERE name=='sqlite_sequence'", state);
    dumpTableRows("SELECT sql FROM sqlite_master WHERE sql NOT NULL AND type IN ('index','trigger','view')", nullptr,
                  state);
    sqlite3_exec(db, "PRAGMA writable_schema=OFF", nullptr, nullptr, nullptr);
    if (state.writableSchema) {
        state.write("PRAGMA writable_schema=OFF;\n");
        state.writableSchema = false;
    }
    sqlite3_exec(db, "PRAGMA writable_schema=OFF", nullptr, nullptr, nullptr);
    state.write("COMMIT;\n");
    if (std::fclose(out) != 0) state.writeFailed = true;
    if (state.writeFailed) {
        deleteFile(file);
        return false;
    }
    return true;
}

int SQLiteAgent::dumpSchemaQuery(const char* select, DumpState& state) {
    int rc = sqlite3_exec(state.db, select, dumpSchemaRow, &state, nullptr);
    if (rc == SQLITE_CORRUPT) {
        std::string reversed = std::string(select) + " ORDER BY rowid DESC";
        rc = sqlite3_exec(state.db, reversed.c_str(), dumpSchemaRow, &state, nullptr);
    }
    return rc;
}

int SQLiteAgent::dumpSchemaRow(void* arg, int columnCount, char** values, char**) {
    DumpState& state = *static_cast<DumpState*>(arg);
    if (columnCount != 3) return 1;
    const std::string table = values[0] != nullptr ? values[0] : "";
    const std::string type = values[1] != nullptr ? values[1] : "";
    const std::string sql = values[2] != nullptr ? values[2] : "";
    const char* heldBack = nullptr;
    if (table == "sqlite_sequence") {
        heldBack = "DELETE FROM sqlite_sequence;\n";
    } else if (table == "sqlite_stat1") {
        state.write("ANALYZE sqlite_master;\n");
    } else if (table.compare(0, 7, "sqlite_") == 0) {
        return 0;
    } else if (sql.compare(0, 20, "CREATE VIRTUAL TABLE") == 0) {
        if (!state.writableSchema) {
            state.write("PRAGMA writable_schema=ON;\n");
            state.writableSchema = true;
        }
        char* line = sqlite3_mprintf(
            "INSERT INTO sqlite_master(type,name,tbl_name,rootpage,sql) VALUES('table','%q','%q',0,'%q');",
            table.c_str(), table.c_str(), sql.c_str());
        if (line != nullptr) {
            state.write(line);
            state.write("\n");
        }
        sqlite3_free(line);
        return 0;
    } else {
        state.write(sql + ";\n");
    }
    if (type != "table") return 0;

    const std::string name = quotedIdentifier(table);
    sqlite3_stmt* info = nullptr;
    const std::string pragma = "PRAGMA table_info(" + name + ");";
    // A table whose columns cannot be listed loses its rows, not the tables after it.
    if (sqlite3_prepare(state.db, pragma.c_str(), -1, &info, nullptr) != SQLITE_OK || info == nullptr) return 0;
    std::string select = "SELECT 'INSERT INTO ' || " + quotedLiteral(name) + " || ' VALUES(' || ";
    int columns = 0;
    while (sqlite3_step(info) == SQLITE_ROW) {
        auto column = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
        if (columns > 0) select += ") || ',' || ";
        select += "quote(" + quotedIdentifier(column != nullptr ? column : "");
        ++columns;
    }
    if (sqlite3_finalize(info) != SQLITE_OK || columns == 0) return 0;
    select += ") || ')' FROM  " + name;
    if (dumpTableRows(select, heldBack, state) == SQLITE_CORRUPT) {
        dumpTableRows(select + " ORDER BY rowid DESC", nullptr, state);
    }
    return 0;
}

int SQLiteAgent::dumpTableRows(const std::string& select, const char* heldBack, DumpState& state) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare(state.db, select.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK || statement == nullptr) return rc;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (heldBack != nullptr) {
            state.write(heldBack);
            heldBack = nullptr;
        }
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        state.write(text != nullptr ? text : "");
        state.write(";\n");
    }
    return sqlite3_finalize(statement);
}

bool SQLiteAgent::restore(const Y4String& dumpFile, const Y4String& databaseFile) {
    Y4ScopedLock<Y4Mutex> hold(mutex);
    if (pathExists(databaseFile)) return false;
    FILE* in = vantu::db::openPrivateFile(dumpFile.c_str(), "r");
    if (in == nullptr) return false;
    sqlite3* db = nullptr;
    if (openDatabase(databaseFile, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) != SQLITE_OK) {
        if (db != nullptr) sqlite3_close_v2(db);
        std::fclose(in);
        return false;
    }
    RestoreAuthority authority;
    sqlite3_set_authorizer(db, &RestoreAuthority::authorize, &authority);
    sqlite3_progress_handler(db, kRestoreProgressInterval, &RestoreAuthority::spend, &authority);
    std::vector<char> buffer;
    std::string statement;
    bool ok = true;
    auto run = [&] {
        if (authority.run(db, statement) != SQLITE_OK) {
            ok = false;
            Query failed{Y4String(statement)};
            writeErrorRecord(1, Y4String(u"restore: line error."), failed, u"./sqlite_restore_error.txt", false);
        }
        statement.clear();
    };
    while (readDumpLine(in, buffer)) {
        if (statement.empty() && buffer[0] == 0) continue;
        // A line end inside a value splits its statement over lines: it runs once it is complete.
        if (!statement.empty()) statement += '\n';
        statement += buffer.data();
        if (sqlite3_complete(statement.c_str())) run();
    }
    if (!statement.empty()) run();
    // A dump cut before its COMMIT leaves the transaction open: nothing of it was stored.
    if (sqlite3_get_autocommit(db) == 0) ok = false;
    std::fclose(in);
    sqlite3_close_v2(db);
    return ok;
}

bool SQLiteAgent::readDumpLine(FILE* file, std::vector<char>& buffer) {
    size_t n = 0;
    size_t capacity = 0;
    buffer.assign(1, 0);
    for (;;) {
        if (n + 100 > capacity) {
            capacity = 2 * capacity + 100;
            buffer.resize(capacity, 0);
        }
        if (std::fgets(buffer.data() + n, static_cast<int>(capacity - n - 1), file) == nullptr) return false;
        n = std::strlen(buffer.data());
        if (n > 1 && buffer[n - 1] == '\n') break;
    }
    buffer[--n] = 0;
    if (n > 1 && buffer[n - 1] == '\r') buffer[--n] = 0;
    return true;
}

}  // namespace Zorv
