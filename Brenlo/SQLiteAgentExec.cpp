// Statement execution, the error dispatch, error records, recycling and the size cap.
#include <cstdio>
#include <cstring>
#include <optional>

#include "Brenlo/ExecWithColumnLengths.h"
#include "Brenlo/SQLiteAgent.h"
#include "Y4Foundation/Y4Assert.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4Lock.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/win/FileApi.h"
#include "platform/win/ThreadApi.h"

namespace Zorv {

namespace {

// A counted-retry answer lets a request run again at most this many times unless the query sets
// retryWithoutLimit; see mayRetryCounted.
constexpr int kCountedRetryLimit = 100;
// Set on the connection after a busy or locked result, so each later attempt waits up to this long
// for the lock before reporting busy again.
constexpr int kBusyTimeoutMs = 200;
// recycleFullTable deletes this many of the lowest-rowid rows in one DELETE.
constexpr int kRecycleRows = 1000;
// How many times recycleFullTable tries its DELETE before giving up.
constexpr int kRecycleAttempts = 10;
// Relative paths, so the records land in the process's working directory; handleError and the
// public execute methods append to them.
constexpr const char16_t* kLastErrorFile = u"./sqlite_last_error.txt";
constexpr const char16_t* kCorruptFile = u"./sqlite_corrupt.txt";

// Used when no error string came back from the call itself; a null connection yields the fixed
// text instead of calling sqlite3_errmsg.
Y4String connectionMessage(sqlite3* db) { return Y4String(db != nullptr ? sqlite3_errmsg(db) : "out of memory"); }

// Counted retries: without limit when the query says so, else up to 100.
bool mayRetryCounted(const Query& query, int& count) {
    // The count is raised before the test: starting from 0, the first retry makes it 1 and the
    // hundredth makes it 100, both allowed; the next one makes it 101 and fails.
    return query.retryWithoutLimit || ++count <= kCountedRetryLimit;
}

// The user pointer handed to sqlite3_exec, carrying the caller's result to collectTextRow.
struct TextCollector {
    TextQueryResult* result;
};

// The header row is added only when the result holds no rows yet, so a caller that passes a result
// with rows in it gets no header; NULL names and values become "<null>", and returning 0 lets
// sqlite3_exec go on to the next row.
int collectTextRow(void* arg, int columnCount, char** values, char** names) {
    TextQueryResult& r = *static_cast<TextCollector*>(arg)->result;
    if (r.rows.empty() && r.withColumnNames) {
        std::vector<std::string> header;
        for (int i = 0; i < columnCount; ++i) header.emplace_back(names[i] != nullptr ? names[i] : "<null>");
        r.rows.push_back(std::move(header));
    }
    std::vector<std::string> row;
    for (int i = 0; i < columnCount; ++i) row.emplace_back(values[i] != nullptr ? values[i] : "<null>");
    r.rows.push_back(std::move(row));
    return 0;
}

// Adapts the row callback of ExecWithColumnLengths to the caller's target: with no target the rows
// are passed over, and a target that returns false gets a nonzero return, which asks the executor
// to stop.
int forwardRow(void* arg, int columnCount, char** values, char** names, int* byteLengths) {
    auto* info = static_cast<CallbackInfo*>(arg);
    if (info->target == nullptr) return 0;
    return info->target->onRow(info->context, columnCount, values, names, byteLengths) ? 0 : 1;
}

// The result owns its DBData values as raw pointers: the rows from index keep on are deleted
// before the vector shrinks, and the caller's earlier rows stay as they were.
void dropRowsFrom(DBResultSet& result, size_t keep) {
    for (size_t i = keep; i < result.rows.size(); ++i) {
        for (DBData* d : result.rows[i].values) delete d;
    }
    result.rows.resize(keep);
}

}  // namespace

// Maps the handler's number: 0 accepts, 1 records and throws, 2 retries, 3 records to the corrupt
// file and throws, and any other value is a counted retry.
SQLiteAgent::Answer SQLiteAgent::handleError(int code, const Y4String& message, const Query& query) {
    if (errorHandler == nullptr) {
        writeErrorRecord(code, message, query, kLastErrorFile, true);
        throw Y4Exception(u"SQLITE ERROR", 0);
    }
    switch (errorHandler->handleError(code, message, query)) {
        case 0:
            return Answer::kAccept;
        case 1:
            writeErrorRecord(code, message, query, kLastErrorFile, true);
            throw Y4Exception(u"SQLITE ERROR", 0);
        case 2:
            return Answer::kRetry;
        case 3:
            writeErrorRecord(code, message, query, kCorruptFile, true);
            throw Y4Exception(u"DB CORRUPT", 0);
        default:
            return Answer::kCountedRetry;
    }
}

// Each record is six lines: local time, the agent's path, thread id, code, message and query text.
// A file that cannot be opened loses the record without notice; append false truncates instead of
// adding.
void SQLiteAgent::writeErrorRecord(int code, const Y4String& message, const Query& query, const char16_t* file,
                                   bool append) {
    FILE* f = vantu::db::openPrivateFile(file, append ? "a+" : "w");
    if (f == nullptr) return;
    SYSTEMTIME t{};
    GetLocalTime(&t);
    std::fprintf(f, "time:[%d/%02d/%02d %02d:%02d:%02d]\nfile:[%s]\nthread:[%u]\ncode:[%d]\nmsg:[%s]\nquery:[%s]\n",
                 t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, path.toUtf8().c_str(),
                 static_cast<unsigned>(GetCurrentThreadId()), code, message.toUtf8().c_str(),
                 query.text.toUtf8().c_str());
    std::fclose(f);
}

// Example: a first SQLITE_FULL with recycleWhenFull set recycles and returns nullopt, whether or
// not rows were deleted; a second SQLITE_FULL in the same request finds recycled true and goes to
// handleError.
std::optional<bool> SQLiteAgent::settleFailure(sqlite3* db, int code, const Y4String& message, const Query& query,
                                               bool& recycled, int* counted) {
    if (code == SQLITE_FULL && recycleWhenFull && !recycled) {
        // One recycle per request: the rerun's own failure takes the normal path.
        recycled = true;
        recycleFullTable(db, query);
        return std::nullopt;
    }
    switch (handleError(code, message, query)) {
        case Answer::kAccept:
            return true;
        case Answer::kRetry:
            return std::nullopt;
        case Answer::kCountedRetry:
            break;
    }
    if (counted != nullptr && mayRetryCounted(query, *counted)) return std::nullopt;
    return false;
}

// The public methods pass the agent's own connection; the Impl methods take the connection as an
// argument, so the same code can run on another one.
bool SQLiteAgent::executeQuery(Query& query) { return executeQueryImpl(connection, query); }

bool SQLiteAgent::executeTextQuery(Query& query, TextQueryResult& result) {
    return executeTextQueryImpl(connection, query, result);
}

bool SQLiteAgent::executeSelectQuery(Query& query, DBResultSet& result) {
    return executeSelectQueryImpl(connection, query, result);
}

bool SQLiteAgent::executeTableQuery(Query& query, TableQueryResult& result) {
    return executeTableQueryImpl(connection, query, result);
}

// On failure the Impl has already run BEGIN: the record is written first, then ROLLBACK drops
// whatever part of the blobs was stepped.
bool SQLiteAgent::executeDirectBlobQuery(Query& query) {
    int code = 0;
    if (executeDirectBlobQueryImpl(connection, query, code)) return true;
    writeErrorRecord(code, Y4String(u"Error:executeDirectBlobQuery"), query, kLastErrorFile, true);
    sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Only the first query of the list is named in the record, even when a later one failed.
bool SQLiteAgent::executeDirectBlobBulkQuery(QueryList& queries) {
    int code = 0;
    if (executeDirectBlobBulkQueryImpl(connection, queries, code)) return true;
    if (!queries.empty()) {
        writeErrorRecord(code, Y4String(u"Error:executeDirectBlobBulkQuery"), queries.front(), kLastErrorFile, true);
    }
    sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// An interrupted query is neither recorded nor rolled back: it comes from interrupt(), not from a
// database error.
bool SQLiteAgent::executeCallbackQuery(Query& query, CallbackInfo* callbackInfo) {
    int code = 0;
    if (executeCallbackQueryImpl(connection, query, callbackInfo, code)) return true;
    if (code != SQLITE_INTERRUPT) {
        writeErrorRecord(code, Y4String(u"Error:executeCallbackQuery"), query, kLastErrorFile, true);
        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return false;
}

bool SQLiteAgent::executeQueryImpl(sqlite3* db, Query& query) { return runText(db, query, nullptr); }

bool SQLiteAgent::executeTextQueryImpl(sqlite3* db, Query& query, TextQueryResult& result) {
    return runText(db, query, &result);
}

// The lock is held across all attempts. keep is the number of rows the caller's result held on
// entry, and a rerun trims back to it so a failed attempt's rows never double up.
bool SQLiteAgent::runText(sqlite3* db, Query& query, TextQueryResult* result) {
    Y4ScopedLock<Y4Mutex> hold(mutex);
    const std::string sql = query.text.toUtf8();
    const size_t keep = result != nullptr ? result->rows.size() : 0;
    TextCollector collector{result};
    int counted = 0;
    bool recycled = false;
    for (;;) {
        // A retried attempt starts from the rows the caller had.
        if (result != nullptr) result->rows.resize(keep);
        char* error = nullptr;
        int rc = sqlite3_exec(db, sql.c_str(), result != nullptr ? collectTextRow : nullptr,
                              result != nullptr ? &collector : nullptr, &error);
        if (rc == SQLITE_OK) return true;
        Y4String message = error != nullptr ? Y4String(error) : connectionMessage(db);
        sqlite3_free(error);
        writeDiagnostic(u"sqlite error exec : ", message);
        // Busy and locked results take no count and skip the handler: the loop rolls back any open
        // transaction and runs again for as long as these results come back.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
            continue;
        }
        if (std::optional<bool> done = settleFailure(db, rc, message, query, recycled, &counted)) return *done;
    }
}

// Each row becomes a DBRecord of newly allocated values; on a rerun dropRowsFrom deletes the rows
// of the failed attempt.
bool SQLiteAgent::executeSelectQueryImpl(sqlite3* db, Query& query, DBResultSet& result) {
    Y4ScopedLock<Y4Mutex> hold(mutex);
    const std::string sql = query.text.toUtf8();
    const size_t keep = result.rows.size();
    int counted = 0;
    bool recycled = false;
    for (;;) {
        dropRowsFrom(result, keep);
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        if (rc != SQLITE_OK) {
            Y4String message = connectionMessage(db);
            writeDiagnostic(u"sqlite error prepare : ", message);
            // A failed prepare goes to the handler directly, without the recycling a full database
            // gets; a counted retry here counts toward the limit of 100.
            Answer a = handleError(rc, message, query);
            if (a == Answer::kAccept) return true;
            if (a == Answer::kCountedRetry && !mayRetryCounted(query, counted)) return false;
            continue;
        }
        if (statement == nullptr) return true;  // blank text: no rows
        // The loop stops at the first result other than SQLITE_ROW; an error of the step is
        // reported by sqlite3_finalize below.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const int n = sqlite3_column_count(statement);
            if (n < 1) continue;
            DBRecord record;
            record.values.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(statement, i)) {
                    case SQLITE_INTEGER:
                        record.values.push_back(new DBInt(sqlite3_column_int64(statement, i)));
                        break;
                    case SQLITE_FLOAT:
                        // Doubles are narrowed to float, so values beyond float precision lose
                        // digits.
                        record.values.push_back(new DBFloat(static_cast<float>(sqlite3_column_double(statement, i))));
                        break;
                    case SQLITE_TEXT: {
                        auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                        record.values.push_back(new DBText(text, sqlite3_column_bytes(statement, i)));
                        break;
                    }
                    case SQLITE_BLOB: {
                        auto bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
                        record.values.push_back(new DBBlob(bytes, sqlite3_column_bytes(statement, i)));
                        break;
                    }
                    default:
                        // NULL, and any type not listed above, becomes an empty DBText.
                        record.values.push_back(new DBText("", 1));
                        break;
                }
            }
            result.rows.push_back(std::move(record));
        }
        // For a statement from sqlite3_prepare_v2, finalize returns the error of the last failed
        // step, so this catches a select that broke off partway.
        rc = sqlite3_finalize(statement);
        if (rc == SQLITE_OK) return true;
        Y4String message = connectionMessage(db);
        writeDiagnostic(u"sqlite error finalize : ", message);
        // The statement is gone: a rerun runs the select anew.
        if (std::optional<bool> done = settleFailure(db, rc, message, query, recycled, nullptr)) return *done;
    }
}

bool SQLiteAgent::executeTableQueryImpl(sqlite3* db, Query& query, TableQueryResult& result) {
    Y4ScopedLock<Y4Mutex> hold(mutex);
    const std::string sql = query.text.toUtf8();
    bool recycled = false;
    for (;;) {
        char* error = nullptr;
        int rows = 0;
        int columns = 0;
        // sqlite3_get_table allocates result.cells; the row and column counts are copied even when
        // the call fails.
        int rc = sqlite3_get_table(db, sql.c_str(), &result.cells, &rows, &columns, &error);
        result.rowCount = rows;
        result.columnCount = columns;
        if (rc == SQLITE_OK) return true;
        Y4String message = error != nullptr ? Y4String(error) : connectionMessage(db);
        sqlite3_free(error);
        writeDiagnostic(u"sqlite error get table : ", message);
        if (std::optional<bool> done = settleFailure(db, rc, message, query, recycled, nullptr)) return *done;
    }
}

// Prepares the query, binds each of parameters [first, last) as parameter 1 and steps it to done. A full
// database with recycling deletes old rows once and reruns the parameter that failed.
bool SQLiteAgent::runBlobStatement(sqlite3* db, const Query& query, size_t first, size_t last, int& code,
                                   bool& recycled, KeptStatement* kept) {
    const std::string sql = query.text.toUtf8();
    sqlite3_stmt* statement = nullptr;
    // A kept statement with the same text is reused as it is; one with a different text is
    // finalized now, with its own query passed on for the error dispatch.
    if (kept != nullptr && kept->statement != nullptr) {
        sqlite3_stmt* previous = kept->statement;
        kept->statement = nullptr;
        if (kept->sql == sql) {
            statement = previous;
        } else if (!finishBlobStatement(db, previous, *kept->query, code)) {
            return false;
        }
    }
    // Only a plain retry prepares again; an accept leaves statement null, and the parameter loop
    // below then binds to no statement.
    for (bool prepared = statement != nullptr; !prepared;) {
        code = sqlite3_prepare(db, sql.c_str(), -1, &statement, nullptr);
        if (code == SQLITE_OK) break;
        Y4String message = connectionMessage(db);
        writeDiagnostic(u"sqlite error prepare : ", message);
        Answer a = handleError(code, message, query);
        if (a == Answer::kAccept) {
            statement = nullptr;
            break;
        }
        // A counted retry gives the blob forms up at once: only a plain retry prepares again.
        if (a == Answer::kCountedRetry) return false;
    }
    if (first >= last && statement == nullptr && last > 0) return false;
    for (size_t i = first; i < last; ++i) {
        const BlobParameter& p = query.blobParameters[i];
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the parameter's buffer need not outlive
        // the step.
        code = sqlite3_bind_blob(statement, 1, p.data.get(), p.size, SQLITE_TRANSIENT);
        if (code == SQLITE_OK) {
            code = sqlite3_step(statement);
            if (code == SQLITE_DONE) {
                sqlite3_reset(statement);
                continue;
            }
            // The first-generation step reports a generic error; the reset gives the real one.
            code = sqlite3_reset(statement);
            if (code == SQLITE_FULL && recycleWhenFull && !recycled) {
                recycled = true;
                recycleFullTable(db, query);
                // i is unsigned: at i = 0 the decrement wraps to SIZE_MAX and the loop's ++i
                // brings it back to 0, so the same parameter runs again.
                --i;
                continue;
            }
        }
        // On any failure the statement is finalized here and not kept, so no later request sees
        // it.
        sqlite3_finalize(statement);
        return false;
    }
    // Kept only when the caller passes a KeptStatement, that is from the bulk path; the
    // single-query path finalizes at once.
    if (kept != nullptr && statement != nullptr) {
        // Preparing once per bulk instead of once per request: the finalization comes with the next text or the end.
        kept->statement = statement;
        kept->sql = sql;
        kept->query = &query;
        code = SQLITE_OK;
        return true;
    }
    return finishBlobStatement(db, statement, query, code);
}

// code receives the finalize result, which for a statement from sqlite3_prepare is the error of
// its last failed step, if any.
bool SQLiteAgent::finishBlobStatement(sqlite3* db, sqlite3_stmt* statement, const Query& query, int& code) {
    code = sqlite3_finalize(statement);
    if (code == SQLITE_OK) return true;
    Y4String message = connectionMessage(db);
    writeDiagnostic(u"sqlite error : ", message);
    // After a failed finalization the statement is gone; a retry answer cannot rerun it without repeating
    // rows already stepped in this transaction, so it fails like a counted retry.
    return handleError(code, message, query) == Answer::kAccept;
}

// All blob parameters of the query run in one transaction opened here; on failure the public
// caller rolls it back.
bool SQLiteAgent::executeDirectBlobQueryImpl(sqlite3* db, Query& query, int& code) {
    Y4ScopedLock<Y4Mutex> hold(mutex);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bool recycled = false;
    if (!runBlobStatement(db, query, 0, query.blobParameters.size(), code, recycled)) return false;
    code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return true;
}

// Each query of the list uses only its first blob parameter; consecutive queries with the same
// text share one prepared statement through kept, which is finalized when the text changes or
// after the last query.
bool SQLiteAgent::executeDirectBlobBulkQueryImpl(sqlite3* db, QueryList& queries, int& code) {
    Y4ScopedLock<Y4Mutex> hold(mutex);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bool recycled = false;
    KeptStatement kept;
    for (Query& query : queries) {
        // A query without a blob parameter ends the whole bulk as misuse; the kept statement is
        // finalized first so it is not left behind.
        if (query.blobParameters.empty()) {
            sqlite3_finalize(kept.statement);
            code = SQLITE_MISUSE;
            return false;
        }
        if (!runBlobStatement(db, query, 0, 1, code, recycled, &kept)) return false;
    }
    if (kept.statement != nullptr && !finishBlobStatement(db, kept.statement, *kept.query, code)) return false;
    code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return true;
}

bool SQLiteAgent::executeCallbackQueryImpl(sqlite3* db, Query& query, CallbackInfo* callbackInfo, int& code) {
    // Checked before the lock is taken; the assert handler reports it and the query does not run.
    if (callbackInfo == nullptr) {
        g_y4AssertHandler(u"callbackInfo != 0", u"executeCallbackQuery", u"Zorv::SQLiteAgent::executeCallbackQueryImpl",
                          u"Brenlo/SQLiteAgent", 897);
        return false;
    }
    Y4ScopedLock<Y4Mutex> hold(mutex);
    const std::string sql = query.text.toUtf8();
    bool recycled = false;
    for (;;) {
        char* error = nullptr;
        code = ExecWithColumnLengths(db, sql.c_str(), forwardRow, callbackInfo, &error);
        if (code == SQLITE_OK) return true;
        Y4String message = error != nullptr ? Y4String(error) : connectionMessage(db);
        sqlite3_free(error);
        writeDiagnostic(u"sqlite error : ", message);
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            code = sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
            continue;
        }
        // An interrupt ends the request at once, without the handler or a retry.
        if (code == SQLITE_INTERRUPT) return false;
        if (std::optional<bool> done = settleFailure(db, code, message, query, recycled, nullptr)) return *done;
    }
}

// Picks the table from the request text: the words are split on spaces, semicolons, tabs and line
// ends; INSERT takes the word two later, skipping INTO, and UPDATE takes the next word.
bool SQLiteAgent::recycleFullTable(sqlite3* db, const Query& query) {
    std::vector<Y4String> pieces = splitText(query.text, u" ;\t\r\n");
    Y4String table;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].equalsIgnoreCase(u"INSERT")) {
            if (i + 2 < pieces.size()) table = pieces[i + 2];
            break;
        }
        if (pieces[i].equalsIgnoreCase(u"UPDATE")) {
            if (i + 1 < pieces.size()) table = pieces[i + 1];
            break;
        }
    }
    // "INSERT INTO TB_X(A, B) ..." names TB_X.
    int32_t paren = table.find(u"(");
    if (paren != Y4String::npos) table = table.substring(0, paren);
    // A name written in double quotes loses them here, since quotedIdentifier adds its own quoting
    // below; "TB_Y" becomes TB_Y.
    if (table.length() >= 2 && table.at(0) == u'"' && table.at(table.length() - 1) == u'"') {
        table = table.substring(1, table.length() - 2);
    }
    if (table.isEmpty()) return false;
    // The table name comes from the request: quoted as an identifier. Rows go in rowid order, oldest first.
    const std::string name = quotedIdentifier(table.toUtf8());
    const std::string del = "DELETE FROM " + name + " WHERE rowid IN (SELECT rowid FROM " + name +
                            " ORDER BY rowid LIMIT " + std::to_string(kRecycleRows) + ");";
    bool deleted = false;
    // During each attempt the cap is doubled, so the DELETE, which itself writes pages, is not
    // refused by the same cap that filled the database.
    for (int attempt = 0; attempt < kRecycleAttempts && !deleted; ++attempt) {
        setMaxSizeOn(db, maxSizeKB * 2);
        char* error = nullptr;
        if (sqlite3_exec(db, del.c_str(), nullptr, nullptr, &error) == SQLITE_OK) {
            writeDiagnostic(u"overwrite db", Y4String());
            deleted = true;
        } else {
            writeDiagnostic(u"sqlite error exec : ", Y4String(error != nullptr ? error : ""));
        }
        sqlite3_free(error);
    }
    // The configured cap comes back whether the delete worked or not.
    setMaxSizeOn(db, maxSizeKB);
    return deleted;
}

bool SQLiteAgent::setMaxSize(unsigned kilobytes) { return setMaxSizeOn(connection, kilobytes); }

// A zero size is refused rather than setting a cap of no pages; the page size is read through
// executeSelectQueryImpl, and without an integer result 1024 bytes is assumed.
bool SQLiteAgent::setMaxSizeOn(sqlite3* db, unsigned kilobytes) {
    if (kilobytes == 0) return false;
    Query pageSize(Y4String(u"PRAGMA page_size"));
    DBResultSet result;
    if (!executeSelectQueryImpl(db, pageSize, result)) return false;
    uint64_t bytes = 1024;
    if (DBRecord* row = result.first()) {
        const void* v = row->value(0);
        if (v != nullptr && row->values[0]->type == DBData::kInt)
            bytes = static_cast<uint32_t>(*static_cast<const int64_t*>(v));
    }
    if (bytes == 0) bytes = 1024;
    // Example: 1,048,576 KB with 4096-byte pages gives 1,073,741,824 / 4096 = 262,144 pages.
    const uint64_t pages = static_cast<uint64_t>(kilobytes) * 1024 / bytes;
    Query cap(Y4String::formatted(u"PRAGMA max_page_count = %u", static_cast<unsigned>(pages)));
    DBResultSet capResult;
    return executeSelectQueryImpl(db, cap, capResult);
}

// Takes no lock, so it can be called from another thread while a statement runs; that statement
// ends with SQLITE_INTERRUPT.
void SQLiteAgent::interrupt() {
    if (connection != nullptr) sqlite3_interrupt(connection);
}

// The result code of the connection's most recent call, whichever method made it.
int SQLiteAgent::errorCode() { return sqlite3_errcode(connection); }

}  // namespace Zorv
