#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Brenlo/DBAgent.h"
#include "Brenlo/SqlCipher.h"
#include "Y4Foundation/Y4File.h"
#include "Y4Foundation/Y4Mutex.h"

namespace vantu::db {
class PathHold;
}

namespace Zorv {

// The database agent over SQLCipher.
class SQLiteAgent : public DBAgent {
public:
    SQLiteAgent();
    // Does not close: an agent left open keeps its ".check" line, which the next run finds as an unclean close.
    ~SQLiteAgent() override;

    bool open(DBInfo& info) override;
    void close() override;
    bool dump(const Y4String& file) override;
    bool restore(const Y4String& dumpFile, const Y4String& databaseFile) override;
    bool executeQuery(Query& query) override;
    bool executeTextQuery(Query& query, TextQueryResult& result) override;
    bool executeSelectQuery(Query& query, DBResultSet& result) override;
    bool executeTableQuery(Query& query, TableQueryResult& result) override;
    bool executeDirectBlobQuery(Query& query) override;
    bool executeDirectBlobBulkQuery(QueryList& queries) override;
    bool executeCallbackQuery(Query& query, CallbackInfo* callbackInfo) override;
    bool setMaxSize(unsigned kilobytes) override;
    void interrupt() override;
    int errorCode() override;

    virtual bool executeQueryImpl(sqlite3* db, Query& query);
    virtual bool executeTextQueryImpl(sqlite3* db, Query& query, TextQueryResult& result);
    virtual bool executeSelectQueryImpl(sqlite3* db, Query& query, DBResultSet& result);
    virtual bool executeTableQueryImpl(sqlite3* db, Query& query, TableQueryResult& result);
    virtual bool executeDirectBlobQueryImpl(sqlite3* db, Query& query, int& code);
    virtual bool executeDirectBlobBulkQueryImpl(sqlite3* db, QueryList& queries, int& code);
    virtual bool executeCallbackQueryImpl(sqlite3* db, Query& query, CallbackInfo* callbackInfo, int& code);

    bool openDB(DBInfo& info);
    bool convertStorage(DBInfo& info, int direction);
    bool registerOpen();
    bool releaseOpen();
    bool checkIntegrity();
    bool recover(const Y4String& databaseFile);
    static bool readCheckFile(Y4File& file, const Y4String& checkPath, bool create, std::set<Y4String>& lines);
    static void writeCheckFile(Y4File& file, const std::set<Y4String>& lines);
    // One line of any length into buffer (NUL-terminated, without its line end); false at the end of the file
    // and for a last line without a line end. The line's length, NUL bytes inside it included, goes to `length`.
    // A line longer than `maxBytes` is read to its line end but keeps only its first `maxBytes` bytes, and sets
    // `cut`.
    static bool readDumpLine(FILE* file, std::vector<char>& buffer, size_t* length = nullptr,
                             size_t maxBytes = SIZE_MAX, bool* cut = nullptr);
    // Reads `file` (none: nothing more to read) to the next line end and cuts the line in buffer to `keep` bytes.
    static bool skipRestOfLine(FILE* file, std::vector<char>& buffer, size_t keep, size_t* length, bool* cut);

    // The bytes a restore may write. The largest database of the suite is capped at 2 GB (4 GB while its tables are
    // migrated) and its values are records of a few kilobytes: a dump of any of them stays far below both bounds,
    // while a dump file of huge values or endless rows could otherwise fill the disk or the memory.
    static constexpr int kRestoreValueBytes = 256 * 1024 * 1024;
    static constexpr uint64_t kRestoreDatabaseBytes = uint64_t{8} << 30;
    // A statement's text: a value of the largest size as hex or with every quote doubled, and room for the rest.
    static constexpr size_t kRestoreStatementBytes = size_t{2} * kRestoreValueBytes + (size_t{1} << 20);
    struct RestoreLimits {
        int valueBytes = kRestoreValueBytes;             // one value (a text, a blob) or one row
        uint64_t databaseBytes = kRestoreDatabaseBytes;  // the database file built
        size_t statementBytes = kRestoreStatementBytes;  // one line, or the lines joined into one statement
    };
    RestoreLimits restoreLimits;

    Y4Mutex mutex;
    sqlite3* connection = nullptr;
    std::pair<Y4String, Y4String> openKey;

private:
    enum class Answer { kAccept, kRetry, kCountedRetry };
    struct DumpState;

    // The error dispatch: throws for fail and corrupt (and without a handler), else the answer.
    Answer handleError(int code, const Y4String& message, const Query& query);
    void writeErrorRecord(int code, const Y4String& message, const Query& query, const char16_t* file, bool append);
    // Deletes the oldest 1000 rows of the table the failing INSERT or UPDATE names; true when that worked.
    bool recycleFullTable(sqlite3* db, const Query& query);
    // The end of an attempt that failed with code: a full database that recycles deletes its oldest rows and the
    // request runs again, once per request (recycled); anything else goes to the error handler. Nothing when the
    // attempt is to run again, else the request's result. counted: the counted retries so far, or null where a
    // counted-retry answer fails the request.
    std::optional<bool> settleFailure(sqlite3* db, int code, const Y4String& message, const Query& query,
                                      bool& recycled, int* counted);
    bool setMaxSizeOn(sqlite3* db, unsigned kilobytes);
    bool runText(sqlite3* db, Query& query, TextQueryResult* result);
    // A bulk's statement kept, reset, for the next request of the same text.
    struct KeptStatement {
        sqlite3_stmt* statement = nullptr;
        std::string sql;
        const Query* query = nullptr;
    };
    bool runBlobStatement(sqlite3* db, const Query& query, size_t firstParameter, size_t lastParameter, int& code,
                          bool& recycled, KeptStatement* kept = nullptr);
    bool finishBlobStatement(sqlite3* db, sqlite3_stmt* statement, const Query& query, int& code);
    bool dumpConnection(sqlite3* db, const Y4String& file);
    static int dumpSchemaRow(void* state, int columnCount, char** values, char** names);
    static int dumpSchemaQuery(const char* select, DumpState& state);
    static int dumpTableRows(const std::string& select, const char* heldBack, DumpState& state);

    bool _openedEncrypted = false;
    std::unique_ptr<vantu::db::PathHold> _hold;
};

}  // namespace Zorv
