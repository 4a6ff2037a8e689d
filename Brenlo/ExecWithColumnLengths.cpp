/*
 * Runs SQL text one statement at a time while holding the connection's mutex. Each statement is
 * stepped and every row is handed to the callback with column names and byte lengths. Values and
 * names are SQLite's own pointers and are only valid during that callback. A SQLITE_SCHEMA result
 * from finalize causes one re-prepare. On failure, the message is copied into error.
 */
#include "Brenlo/ExecWithColumnLengths.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace Zorv {

namespace {

// Skipping blanks after each statement lets the loop end on trailing whitespace instead of
// preparing it.
const char* skipBlanks(const char* s) {
    while (*s != 0 && std::isspace(static_cast<unsigned char>(*s))) ++s;
    return s;
}

// Zero-length blobs come back from SQLite as null; they are values, not a failed allocation.
char kEmptyValue[1] = {0};

// The connection's empty-result-callbacks switch: on, a statement without rows still calls back once.
bool emptyResultCallbacks(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA empty_result_callbacks", -1, &statement, nullptr) != SQLITE_OK) return false;
    const bool on = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) != 0;
    sqlite3_finalize(statement);
    return on;
}

}  // namespace

int ExecWithColumnLengths(sqlite3* db, const char* sql, ExecWithLengthsCallback callback, void* argument,
                          char** error) {
    if (error != nullptr) *error = nullptr;
    if (db == nullptr) return SQLITE_MISUSE;
    // A null sql runs nothing and returns SQLITE_OK.
    if (sql == nullptr) sql = "";
    sqlite3_mutex* lock = sqlite3_db_mutex(db);
    // The mutex is held for the whole run, so other threads cannot interleave statements, and
    // errcode and errmsg still describe this run; it is null when the connection has no mutex.
    if (lock != nullptr) sqlite3_mutex_enter(lock);
    // The switch is read once, before any statement runs, so a statement in sql that changes it
    // has no effect until the next call.
    const bool callBackWithoutRows = callback != nullptr && emptyResultCallbacks(db);
    int rc = SQLITE_OK;
    const char* rest = sql;
    const char* abortMessage = nullptr;
    while (rc == SQLITE_OK && *rest != 0) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        rc = sqlite3_prepare(db, rest, -1, &statement, &tail);
        if (rc != SQLITE_OK) break;
        if (statement == nullptr) {  // blank or comment
            rest = skipBlanks(tail);
            continue;
        }
        const int columns = sqlite3_column_count(statement);
        std::vector<char*> values(static_cast<size_t>(columns));
        std::vector<char*> names;
        std::vector<int> lengths;
        bool calledBack = false;
        bool schemaRetried = false;
        for (;;) {
            int step = sqlite3_step(statement);
            const bool row = step == SQLITE_ROW;
            // A statement with rows calls back once per row. With the switch on, a statement
            // without rows calls back exactly once, on SQLITE_DONE.
            if (callback != nullptr && (row || (step == SQLITE_DONE && !calledBack && callBackWithoutRows))) {
                if (!calledBack) {
                    for (int i = 0; i < columns; ++i)
                        names.push_back(const_cast<char*>(sqlite3_column_name(statement, i)));
                    lengths.assign(static_cast<size_t>(columns), 0);
                    calledBack = true;
                }
                for (int i = 0; i < columns && row; ++i) {
                    const int type = sqlite3_column_type(statement, i);
                    // Blobs are read as raw bytes and everything else as text, so an integer 42
                    // arrives as "42". The length is read afterwards, so it measures that
                    // converted form.
                    const void* v = type == SQLITE_BLOB ? sqlite3_column_blob(statement, i)
                                                        : static_cast<const void*>(sqlite3_column_text(statement, i));
                    lengths[static_cast<size_t>(i)] = sqlite3_column_bytes(statement, i);
                    // A null pointer for a non-NULL column is either a zero-length value or a
                    // failed allocation, and the connection's error code tells which.
                    if (v == nullptr && type != SQLITE_NULL) {
                        if (sqlite3_errcode(db) == SQLITE_NOMEM) {
                            sqlite3_finalize(statement);
                            if (lock != nullptr) sqlite3_mutex_leave(lock);
                            // The out-of-memory exit returns directly, with the statement
                            // finalized, the mutex left and error still null.
                            return SQLITE_NOMEM;
                        }
                        v = kEmptyValue;
                    }
                    values[static_cast<size_t>(i)] = static_cast<char*>(const_cast<void*>(v));
                }
                // The call for a statement without rows has no values at all.
                if (callback(argument, columns, row ? values.data() : nullptr, names.data(), lengths.data()) != 0) {
                    sqlite3_finalize(statement);
                    rc = SQLITE_ABORT;
                    // The abort message is kept because the connection's own message would not
                    // describe a stop requested by the callback.
                    abortMessage = sqlite3_errstr(SQLITE_ABORT);
                    break;
                }
            }
            if (row) continue;
            // A step error surfaces here, because finalize returns the statement's error.
            rc = sqlite3_finalize(statement);
            statement = nullptr;
            if (rc == SQLITE_SCHEMA && !schemaRetried) {
                // The schema changed under the statement: prepare and run it once more.
                schemaRetried = true;
                // rest is unchanged, so the same statement is prepared again.
                rc = sqlite3_prepare(db, rest, -1, &statement, &tail);
                if (rc != SQLITE_OK || statement == nullptr) break;
                continue;
            }
            break;
        }
        if (rc != SQLITE_OK) break;
        rest = skipBlanks(tail);
    }
    if (rc != SQLITE_OK && error != nullptr) {
        const char* message = abortMessage != nullptr ? abortMessage : sqlite3_errmsg(db);
        // The copy is made with sqlite3_malloc so the caller frees it with sqlite3_free; if that
        // allocation fails, error stays null.
        size_t n = std::strlen(message) + 1;
        *error = static_cast<char*>(sqlite3_malloc(static_cast<int>(n)));
        if (*error != nullptr) std::memcpy(*error, message, n);
    }
    if (lock != nullptr) sqlite3_mutex_leave(lock);
    return rc;
}

}  // namespace Zorv
