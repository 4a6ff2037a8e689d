// The database version check of an upgrade: no table of the previous installation may be newer than this
// installer's catalogue says.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Brenlo/SQLiteAgent.h"
#include "installer/flow/InstallDlg.h"
#include "installer/shared/Translator.h"
#include "platform/win/DebugApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"

namespace Zorv {

namespace {

// The previous installation's files lie in a folder ordinary users may write: each is outside input.
// The catalogue defines a few dozen tables per file; a version table holding more rows is no file of the suite.
constexpr size_t kMaxVersionRows = 4096;
// Its values are table names, small numbers and short descriptions: a longer value, or rows of more bytes in all, are
// no version table of the suite either, and are never read whole.
constexpr int kMaxVersionValueBytes = 64 * 1024;
constexpr size_t kMaxVersionTableBytes = 1024 * 1024;
// Each statement may run this many steps of SQLite's virtual machine (checked every kProgressInterval steps).
constexpr int kProgressInterval = 1000;
constexpr int kStatementBudget = 10000;
// A file another program holds locked passes after this wait, as a locked file always passes.
constexpr int kLockWaitMs = 1000;

using Rows = std::vector<std::vector<std::string>>;

// The leading decimal number of a column text, 0 when it has none, cut to 8 bits.
uint8_t versionNumber(const std::string& text) { return static_cast<uint8_t>(std::strtol(text.c_str(), nullptr, 10)); }

// One statement on the connection, ended once it has used up its steps; finalized and the connection's progress
// handler removed however the reading ends.
class BudgetedStatement {
public:
    BudgetedStatement(sqlite3* db, const char* sql) : db_(db) {
        sqlite3_progress_handler(db_, kProgressInterval, &BudgetedStatement::spend, this);
        prepared_ = sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr);
    }
    ~BudgetedStatement() {
        sqlite3_finalize(statement_);
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }
    BudgetedStatement(const BudgetedStatement&) = delete;
    BudgetedStatement& operator=(const BudgetedStatement&) = delete;

    // Every row, when the statement runs to its end within its budget and the row and byte bounds.
    bool allRows(Rows& rows) {
        int rc = prepared_;
        size_t bytes = 0;
        while (rc == SQLITE_OK && (rc = sqlite3_step(statement_)) == SQLITE_ROW && rows.size() < kMaxVersionRows) {
            rc = SQLITE_OK;
            std::vector<std::string>& row = rows.emplace_back();
            for (int i = 0; i < sqlite3_column_count(statement_); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, i));
                row.emplace_back(text != nullptr ? text : "");
                bytes += row.back().size();
            }
            if (bytes > kMaxVersionTableBytes) return false;
        }
        return rc == SQLITE_DONE;
    }

private:
    static int spend(void* self) { return --static_cast<BudgetedStatement*>(self)->left_ < 0 ? 1 : 0; }

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    int prepared_ = SQLITE_ERROR;
    int left_ = kStatementBudget;
};

bool allRows(sqlite3* db, const char* sql, Rows& rows) { return BudgetedStatement(db, sql).allRows(rows); }

// The version table's rows when it is an ordinary table of the file; a view or a virtual table is code of the
// file's author and is never run.
bool readVersionRows(sqlite3* db, Rows& rows) {
    Rows kind;
    if (!allRows(db,
                 "SELECT type, substr(sql, 1, 20) FROM main.sqlite_master WHERE name = 'TB_TABLE_VERSION' COLLATE "
                 "NOCASE",
                 kind))
        return false;
    if (kind.size() != 1 || kind[0].size() != 2 || kind[0][0] != "table" ||
        sqlite3_strnicmp(kind[0][1].c_str(), "CREATE VIRTUAL", 14) == 0)
        return false;
    return allRows(db, "SELECT * FROM main.TB_TABLE_VERSION", rows);
}

// Whether another program holds the file locked past a short wait.
bool lockedByAnother(const Y4String& path) {
    sqlite3* db = nullptr;
    bool locked = false;
    if (openDatabase(path, &db, SQLITE_OPEN_READONLY) == SQLITE_OK) {
        sqlite3_busy_timeout(db, kLockWaitMs);
        // Taking the read lock is all: a file that is encrypted or no database fails only after it.
        const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        locked = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
    }
    if (db != nullptr) sqlite3_close_v2(db);
    return locked;
}

// Closes the agent on every way out: an agent left open keeps its ".check" line beside the file.
class ClosingAgent {
public:
    SQLiteAgent agent;
    ~ClosingAgent() {
        try {
            agent.close();
        } catch (...) {
            OutputDebugStringW(u"InstallDlg: a previous database could not be closed");
        }
    }
};

// The versions stored in a database's TB_TABLE_VERSION. Every error is swallowed: a file that cannot be read to
// its end contributes nothing.
void readFoundVersions(const Y4String& path, std::map<Y4String, TableVersion>& found) {
    if (lockedByAnother(path)) {
        OutputDebugStringW(Y4String::formatted(u"InstallDlg: %@ is locked; not checked", path).c_str());
        return;
    }
    ClosingAgent reader;
    DBInfo info;
    info.path = path;
    info.openFlags = 1;  // read-only: the previous installation's files stay as they are
    info.encrypted = true;
    info.storageMode = 0;
    Rows rows;
    bool read = reader.agent.open(info) && reader.agent.connection != nullptr;
    if (read) {
        // A value past the bound fails its statement as it is reached, before it is read into memory.
        sqlite3_limit(reader.agent.connection, SQLITE_LIMIT_LENGTH, kMaxVersionValueBytes);
        read = readVersionRows(reader.agent.connection, rows);
    }
    if (!read) {
        OutputDebugStringW(Y4String::formatted(u"InstallDlg: the versions of %@ cannot be read", path).c_str());
        return;
    }
    for (const std::vector<std::string>& row : rows) {
        if (row.empty()) continue;
        // A table of fewer columns gives the numbers it has; the missing ones read as 0, a missing description as
        // empty.
        auto column = [&row](size_t i) { return i < row.size() ? row[i] : std::string(); };
        found[Y4String(row[0])] = TableVersion(versionNumber(column(1)), versionNumber(column(2)),
                                               versionNumber(column(3)), versionNumber(column(4)), Y4String(column(5)));
    }
}

}  // namespace

bool InstallDlg::checkPreviousDatabases(const CString& previousFolder) {
    if (previousFolder.IsEmpty()) return true;
    if (previousDatabasesCompatible(previousFolder)) return true;
    // The format arguments point into the folder text: it lives until the message is made.
    const Y4String folder(previousFolder.GetString());
    Y4String message;
    auto args = y4MakeFormatArgs(folder);
    message.vformat(translated(3004), args);
    refuse(3003, message);
    return false;
}

bool InstallDlg::previousDatabasesCompatible(const CString& previousFolder) {
    const Y4String folder(previousFolder.GetString());
    const Y4String pattern = Y4String::formatted(u"%@\\Server\\profile\\*.db", folder);
    std::vector<Y4String> names;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    // The profile folder is the same for every name: found (and created) once, at the first.
    std::optional<Y4String> profile;
    for (const Y4String& name : names) {
        try {
            if (!profile) profile = profileFolderPath();
            const Y4String key = *profile + name;
            if (!dbInfoManager_.hasDBInfo(key)) continue;
            std::map<Y4String, TableVersion> expected;
            for (const TableDefinition& table : dbInfoManager_.dbInfo(key).tables)
                expected[table.tableName()] = table.version;
            std::map<Y4String, TableVersion> found;
            readFoundVersions(Y4String::formatted(u"%@\\Server\\profile\\%@", folder, name), found);
            for (const auto& [table, version] : found) {
                auto it = expected.find(table);
                if (it != expected.end() && it->second < version) return false;
            }
        } catch (const Y4Exception& e) {
            OutputDebugStringW(
                Y4String::formatted(u"InstallDlg: version check of %@ failed: %@", name, e.where()).c_str());
        } catch (const std::exception& e) {
            OutputDebugStringW(
                Y4String::formatted(u"InstallDlg: version check of %@ failed: %s", name, e.what()).c_str());
        } catch (...) {
            OutputDebugStringW(Y4String::formatted(u"InstallDlg: version check of %@ failed", name).c_str());
        }
    }
    return true;
}

}  // namespace Zorv
