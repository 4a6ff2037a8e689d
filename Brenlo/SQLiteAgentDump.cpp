// Dump to and restore from the SQL text of the 3.7.7 command-line shell.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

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

// Follows a statement over the lines of a dump, line by line: whether it stands outside quotes, brackets and
// comments right after a semicolon, the only place where it can be complete. Only then is the whole text handed to
// SQLite's own completeness test, so a statement that never ends (an unclosed quote) costs one pass over its lines.
class StatementEnd {
public:
    // A line, followed by the line end that joins it to the next one.
    void add(const std::string& line) {
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            const char next = i + 1 < line.size() ? line[i + 1] : 0;
            if (_blockComment) {
                if (c == '*' && next == '/') {
                    _blockComment = false;
                    ++i;
                }
            } else if (_quote != 0) {
                if (c == _quote) {
                    // Inside quotes a doubled quote character stands for itself.
                    if (_quote != ']' && next == _quote) {
                        ++i;
                    } else {
                        _quote = 0;
                    }
                }
            } else if (c == '-' && next == '-') {
                break;  // to the end of the line
            } else if (c == '/' && next == '*') {
                _blockComment = true;
                ++i;
            } else if (c == ';') {
                _afterSemicolon = true;
            } else if (!std::isspace(static_cast<unsigned char>(c))) {
                _afterSemicolon = false;
                if (c == '\'' || c == '"' || c == '`') _quote = c;
                if (c == '[') _quote = ']';
            }
        }
    }
    bool mayEnd() const { return _quote == 0 && !_blockComment && _afterSemicolon; }

private:
    char _quote = 0;
    bool _blockComment = false;
    bool _afterSemicolon = false;
};

// Each statement of a restore may run this many steps of SQLite's virtual machine (checked every
// kRestoreProgressInterval steps): far more than an index over the largest table needs.
constexpr int kRestoreProgressInterval = 1000;
constexpr int kRestoreStatementBudget = 1000000;

// The page size of a connection's main database (that of a new file until its first write).
uint64_t pageSize(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    uint64_t bytes = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        bytes = static_cast<uint64_t>(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    return bytes > 0 ? bytes : 4096;
}

// What a restore lets a dump file do. A dump file is outside input, so its statements may be only of the kinds the
// dump format writes: its two PRAGMAs, the transaction, CREATE statements, INSERT ... VALUES rows of literal values
// (no function makes a value, such as zeroblob() or printf() of any size), the
// sqlite_sequence DELETE and ANALYZE, all on the new file. No other PRAGMA (temp_store_directory ...), no SELECT of
// its own, no virtual table module, nothing that fires a trigger or reads a view: a dump creates its triggers and
// views after its rows. `checking` is set while a statement of the file is prepared; what SQLite runs on its own
// behalf (ANALYZE reading its statistics back) is not held to it.
struct RestoreAuthority {
    bool checking = false;
    int firstAction = 0;  // of the statement being prepared
    int budget = 0;
    bool bounded = false;  // a value or the database reached its bound: the restore cannot be completed

    static int authorize(void* self, int action, const char* first, const char*, const char*, const char* inside) {
        auto& authority = *static_cast<RestoreAuthority*>(self);
        if (action == SQLITE_ATTACH || action == SQLITE_DETACH) return SQLITE_DENY;
        if (!authority.checking) return SQLITE_OK;
        if (inside != nullptr) return SQLITE_DENY;
        if (authority.firstAction == 0) authority.firstAction = action;
        switch (action) {
            case SQLITE_FUNCTION:
                return authority.firstAction == SQLITE_INSERT ? SQLITE_DENY : SQLITE_OK;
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
            firstAction = 0;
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
        if (rc == SQLITE_TOOBIG || rc == SQLITE_FULL) bounded = true;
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
    // The bounds come before the authorizer, which refuses every PRAGMA of the dump's but its two.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, restoreLimits.valueBytes);
    const bool capped = sqlite3_exec(db,
                                     ("PRAGMA max_page_count = " +
                                      std::to_string(std::max<uint64_t>(restoreLimits.databaseBytes / pageSize(db), 1)))
                                         .c_str(),
                                     nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!capped) {
        sqlite3_close_v2(db);
        std::fclose(in);
        deleteFile(databaseFile);
        return false;
    }
    RestoreAuthority authority;
    sqlite3_set_authorizer(db, &RestoreAuthority::authorize, &authority);
    sqlite3_progress_handler(db, kRestoreProgressInterval, &RestoreAuthority::spend, &authority);
    bool ok = true;
    auto failed = [&](const std::string& text) {
        ok = false;
        Query query{Y4String(text)};
        writeErrorRecord(1, Y4String(u"restore: line error."), query, u"./sqlite_restore_error.txt", false);
    };
    auto run = [&](const std::string& text) {
        if (authority.run(db, text) == SQLITE_OK) return true;
        failed(text);
        return false;
    };

    // A line end inside a value or a schema text splits its statement over lines: the lines are joined until the
    // statement is complete. A joined statement that fails, or that the file ends inside, was no statement: its
    // first line runs on its own and the lines after it are read again, so a malformed line costs only itself.
    std::deque<std::string> again;
    std::vector<std::string> pending;
    std::string statement;
    StatementEnd end;
    auto giveUpJoin = [&] {
        run(pending.front());
        again.insert(again.begin(), std::make_move_iterator(pending.begin() + 1),
                     std::make_move_iterator(pending.end()));
        pending.clear();
        statement.clear();
        end = StatementEnd();
    };
    std::vector<char> buffer;
    while (!authority.bounded) {
        std::string line;
        if (!again.empty()) {
            line = std::move(again.front());
            again.pop_front();
        } else {
            size_t length = 0;
            bool cut = false;
            if (!readDumpLine(in, buffer, &length, restoreLimits.statementBytes, &cut)) {
                if (pending.empty()) break;
                // The file ended inside a statement.
                if (pending.size() == 1) {
                    run(pending.front());
                    pending.clear();
                    break;
                }
                giveUpJoin();
                continue;
            }
            line.assign(buffer.data(), length);
            // A line past the bound cannot run either: it is kept as its first bytes and an end that marks it so.
            if (cut) line.push_back('\0');
        }
        if (line.find('\0') != std::string::npos) {
            // SQL text ends at a NUL byte: such a line cannot run, and it ends any statement it would continue.
            if (!pending.empty()) {
                again.push_front(std::move(line));
                if (pending.size() == 1) {
                    run(pending.front());
                    pending.clear();
                    statement.clear();
                    end = StatementEnd();
                } else {
                    giveUpJoin();
                }
                continue;
            }
            failed(line.substr(0, line.find('\0')));
            continue;
        }
        if (pending.empty() && line.empty()) continue;
        if (!pending.empty()) statement += '\n';
        statement += line;
        end.add(line);
        pending.push_back(std::move(line));
        // Lines joined past the bound are no statement that could run (and would hold the rest of the file).
        if (pending.size() > 1 && statement.size() > restoreLimits.statementBytes) {
            giveUpJoin();
            continue;
        }
        if (!end.mayEnd() || !sqlite3_complete(statement.c_str())) continue;
        if (pending.size() > 1 && authority.run(db, statement) != SQLITE_OK) {
            giveUpJoin();
            continue;
        }
        if (pending.size() == 1) run(statement);
        pending.clear();
        statement.clear();
        end = StatementEnd();
    }
    // A dump cut before its COMMIT leaves the transaction open: nothing of it was stored.
    if (sqlite3_get_autocommit(db) == 0) ok = false;
    std::fclose(in);
    sqlite3_close_v2(db);
    // Past a bound the file holds only part of the dump, and the rest could not be added: nothing of it stays.
    if (authority.bounded) {
        deleteFile(databaseFile);
        return false;
    }
    return ok;
}

bool SQLiteAgent::readDumpLine(FILE* file, std::vector<char>& buffer, size_t* length, size_t maxBytes, bool* cut) {
    size_t n = 0;
    size_t capacity = 0;
    if (cut != nullptr) *cut = false;
    buffer.assign(1, 0);
    for (;;) {
        if (n > maxBytes) return skipRestOfLine(file, buffer, maxBytes, length, cut);
        if (n + 100 > capacity) {
            capacity = 2 * capacity + 100;
            // Room for one read past the bound, which tells that the line is longer.
            if (capacity > 102 && capacity - 102 > maxBytes) capacity = maxBytes + 102;
            buffer.resize(capacity, 0);
        }
        // The line end, not the first NUL byte, tells how far the read went: the rest of the buffer is cleared, so a
        // LF found in it was read now.
        std::fill(buffer.begin() + static_cast<ptrdiff_t>(n), buffer.end(), 0);
        if (std::fgets(buffer.data() + n, static_cast<int>(capacity - n - 1), file) == nullptr) return false;
        // Without a line end the read filled the buffer up to its terminator (or the file ended, and the next read
        // finds nothing).
        const void* lineEnd = std::memchr(buffer.data() + n, '\n', capacity - n - 1);
        n = lineEnd != nullptr ? static_cast<size_t>(static_cast<const char*>(lineEnd) - buffer.data()) + 1
                               : capacity - 2;
        if (n > 1 && buffer[n - 1] == '\n') break;
    }
    buffer[--n] = 0;
    if (n > 1 && buffer[n - 1] == '\r') buffer[--n] = 0;
    if (n > maxBytes) return skipRestOfLine(nullptr, buffer, maxBytes, length, cut);
    if (length != nullptr) *length = n;
    return true;
}

bool SQLiteAgent::skipRestOfLine(FILE* file, std::vector<char>& buffer, size_t keep, size_t* length, bool* cut) {
    // The rest of the line goes through a small piece of memory that is overwritten each time.
    char piece[4096];
    while (file != nullptr) {
        std::memset(piece, 0, sizeof piece);
        if (std::fgets(piece, sizeof piece, file) == nullptr) return false;
        if (std::memchr(piece, '\n', sizeof piece - 1) != nullptr) break;
    }
    buffer.resize(keep + 1);
    buffer[keep] = 0;
    if (length != nullptr) *length = keep;
    if (cut != nullptr) *cut = true;
    return true;
}

}  // namespace Zorv
