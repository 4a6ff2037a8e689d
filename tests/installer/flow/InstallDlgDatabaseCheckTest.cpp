// The version check of a previous installation's databases, over files written with raw SQLCipher.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

#include "Brenlo/SqlCipher.h"
#include "Y4Foundation/Y4FileUtil.h"
#include "installer/flow/InstallDlg.h"
#include "oKALService/ServiceSchema.h"
#include "platform/win/ModuleApi.h"
#include "tests/platform/UiTestSupport.h"
#include "tests/support/TestHost.h"

using namespace Zorv;

namespace {

// The previous installation's folder; every database goes into its Server\profile subfolder, and
// each check is given this path as a CString.
const char16_t* const kPrevious = u"C:\\Old VANTU";

// One file placed in the previous profile folder. When garbage is set, every other field is
// ignored. Rows from versions are still inserted after a custom schema, so the cases with a schema
// pass none.
struct DbFile {
    const char16_t* name;
    const char* key;                                            // null: plain; else the key of the suite's layout
    std::vector<std::pair<const char*, const char*>> versions;  // table, "M.m.r1.r2"
    // Makes the file 4096 bytes of 'G' with no SQLite connection at all, so it is not a database.
    bool garbage = false;
    bool damaged = false;          // a page of another table, after the version table's, overwritten
    int columns = 6;               // the version table's first columns only, when fewer
    const char* schema = nullptr;  // written in place of the version table and its rows
};

// One scenario of the table-driven test; compatible is the result expected from
// previousDatabasesCompatible for the previous folder.
struct Case {
    const char* name;
    std::vector<DbFile> files;
    bool compatible;
    bool staleCheckLine = false;  // the running program's line left in ".check" by a run that did not close
};

// Writes a previous installation's database with its version table and one row per given table, through raw
// connections with explicit per-connection settings, never through the agent under test.
void writeDb(vantu::test::TestHost& host, const DbFile& f) {
    const std::u16string path = std::u16string(kPrevious) + u"\\Server\\profile\\" + f.name;
    // Returns before any connection is opened, so the file holds exactly these bytes.
    if (f.garbage) {
        host.writeFile(path, std::string(4096, 'G'));
        return;
    }
    // SQLite creates the file but not its parent folders, so the folder must exist before the
    // open.
    host.makeFolder(std::u16string(kPrevious) + u"\\Server\\profile");
    sqlite3* db = nullptr;
    // An ASSERT in this helper returns only from writeDb on failure; the calling test goes on with
    // whatever the file holds.
    ASSERT_EQ(SQLITE_OK,
              sqlite3_open_v2(host.hostPath(path).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
    std::string sql;
    // The key and cipher settings come before every other statement, because SQLCipher needs them
    // before the first access to the file. A file keyed differently cannot be read by the check,
    // which is why the "another key" case passes despite its version 9.
    if (f.key != nullptr) {
        sql += std::string("PRAGMA key='") + f.key +
               "'; PRAGMA kdf_iter=4000; PRAGMA cipher_page_size=1024; PRAGMA cipher_use_hmac=OFF;";
    }
    if (f.schema != nullptr) {
        sql += f.schema;
    } else if (f.columns == 6) {
        sql += schemaTable(SchemaTable::kTableVersion).createSql.toUtf8();
    } else {
        // For 3 columns this gives CREATE TABLE TB_TABLE_VERSION(TABLE_NAME, MAJOR, MINOR);
        const char* names[] = {"TABLE_NAME", "MAJOR", "MINOR", "RESERVE1", "RESERVE2"};
        sql += "CREATE TABLE TB_TABLE_VERSION(";
        for (int i = 0; i < f.columns; ++i) sql += std::string(i ? ", " : "") + names[i];
        sql += ");";
    }
    for (const auto& [table, version] : f.versions) {
        int v[4] = {};
        // Parts missing from the text stay 0, since v is zero-filled and sscanf stops at the first
        // mismatch.
        std::sscanf(version, "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]);
        std::string values = std::string("'") + table + "'";
        for (int i = 1; i < f.columns; ++i) values += ", " + (i < 5 ? std::to_string(v[i - 1]) : std::string("''"));
        sql += "INSERT INTO TB_TABLE_VERSION VALUES(" + values + ");";
    }
    // 40 rows of 400 hex characters each are appended after the version table's rows, so the
    // file's last pages belong to FILLER and not to TB_TABLE_VERSION.
    if (f.damaged) {
        sql += "CREATE TABLE FILLER(V TEXT);";
        for (int i = 0; i < 40; ++i) sql += "INSERT INTO FILLER VALUES(hex(randomblob(200)));";
    }
    // The whole script runs in one exec; on failure the message names the statement's error.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    sqlite3_stmt* s = nullptr;
    // The page size is read back rather than assumed: a keyed file uses the cipher_page_size set
    // above, while a plain one uses SQLite's default.
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr);
    sqlite3_step(s);
    const auto pageSize = static_cast<size_t>(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    if (f.damaged) {
        // The last page is the filler's last leaf: TB_TABLE_VERSION stays readable, the quick check fails.
        std::string bytes = *host.readFile(path);
        // Requires more than four pages, so overwriting the last page leaves the first page and
        // the version table's page untouched.
        ASSERT_GT(bytes.size(), 4 * pageSize);
        // Same length is kept, so the file stays a whole number of pages and only the content of
        // that page is damaged.
        bytes.replace(bytes.size() - pageSize, pageSize, std::string(pageSize, '\xff'));
        host.writeFile(path, bytes);
    }
}

// Little-endian UTF-16 bytes with no byte-order mark, the form the ".check" file is written in.
// For example, u"C:" becomes 'C', 0, ':', 0.
std::string utf16le(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xff);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    // Keyed by full path, so any file or folder the check adds gives a new key and the maps
    // differ. A missing folder gives an empty map.
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(dir)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        files[entry.path().string()] = s.str();
    }
    return files;
}

const char* const kKey = "io.qamp.velters";

}  // namespace

TEST(InstallDlgDatabaseCheckTest, PreviousDatabasesAgainstTheCatalogue) {
    const Case cases[] = {
        {"every version equal",
         {{u"Korvane_SystemLog.db", nullptr, {{"TB_TABLE_VERSION", "1.0.0.0"}, {"TB_SYSTEM_LOG", "1.0.0.1"}}},
          {u"Korvane_Configuration.db", kKey, {{"TB_USER_INFO", "1.1.0.0"}, {"TB_DEVICE_GROUP_MAP", "2.0.1.0"}}},
          {u"Tessik_EventLog.db", kKey, {{"TB_EVENT_LOG", "2.1.0.0"}}}},
         true},
        {"all plain and older", {{u"Tessik_EventLog.db", nullptr, {{"TB_EVENT_LOG", "2.0.0.0"}}}}, true},
        {"newer table, encrypted", {{u"Tessik_SystemLog.db", kKey, {{"TB_SYSTEM_LOG", "1.0.0.2"}}}}, false},
        {"newer table, plain", {{u"Korvane_SystemLog.db", nullptr, {{"TB_SYSTEM_LOG", "1.0.1.0"}}}}, false},
        {"later row of a name wins",
         {{u"Korvane_SystemLog.db", nullptr, {{"TB_SYSTEM_LOG", "9.0.0.0"}, {"TB_SYSTEM_LOG", "1.0.0.0"}}}},
         true},
        {"another key", {{u"Tessik_SystemLog.db", "another.key", {{"TB_SYSTEM_LOG", "9.0.0.0"}}}}, true},
        {"unknown name", {{u"Unknown.db", nullptr, {{"TB_SYSTEM_LOG", "9.0.0.0"}}}}, true},
        {"table the entry does not list", {{u"Korvane_SystemLog.db", nullptr, {{"TB_EVENT_LOG", "9.0.0.0"}}}}, true},
        {"text order: 1.1.10.0 is not newer than 1.1.2.0",
         {{u"Durnel_ActionAckLog.db", kKey, {{"TB_ACTION_ACK_LOG", "1.1.10.0"}}}},
         true},
        {"text order: 1.2.0.0 is newer than 1.1.2.0",
         {{u"Durnel_ActionAckLog.db", kKey, {{"TB_ACTION_ACK_LOG", "1.2.0.0"}}}},
         false},
        {"recovered backup is not a database of the list",
         {{u"Korvane_SystemLog.db.recovered.bak", nullptr, {{"TB_SYSTEM_LOG", "9.0.0.0"}}}},
         true},
        {"not a database", {{u"Korvane_SystemLog.db", nullptr, {}, true}}, true},
        {"no profile folder", {}, true},
        {"damaged page and a stale check line: read-only, versions still read",
         {{u"Tessik_SystemLog.db", kKey, {{"TB_SYSTEM_LOG", "1.0.0.2"}}, false, true}},
         false,
         true},
        // A version table of fewer columns gives the numbers it has; the rest count as 0.
        {"five columns, newer table",
         {{u"Korvane_SystemLog.db", nullptr, {{"TB_SYSTEM_LOG", "1.0.1.0"}}, false, false, 5}},
         false},
        {"three columns, newer table",
         {{u"Korvane_SystemLog.db", kKey, {{"TB_SYSTEM_LOG", "1.1.0.0"}}, false, false, 3}},
         false},
        {"three columns, older table",
         {{u"Korvane_SystemLog.db", nullptr, {{"TB_SYSTEM_LOG", "1.0.7.7"}}, false, false, 3}},
         true},
        // A previous file is outside input: only an ordinary version table is read, and only when it can be read
        // to its end.
        {"version table is a view",
         {{u"Korvane_SystemLog.db",
           nullptr,
           {},
           false,
           false,
           6,
           "CREATE VIEW TB_TABLE_VERSION AS SELECT 'TB_SYSTEM_LOG', 9, 0, 0, 0, '';"}},
         true},
        {"version table is a view over an endless query",
         {{u"Korvane_SystemLog.db",
           nullptr,
           {},
           false,
           false,
           6,
           "CREATE VIEW TB_TABLE_VERSION AS WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R) "
           "SELECT 'TB_SYSTEM_LOG', 9, 0, 0, 0, '' FROM R WHERE N < 0;"}},
         true},
        {"more rows than any version table holds",
         {{u"Korvane_SystemLog.db",
           nullptr,
           {},
           false,
           false,
           6,
           "CREATE TABLE TB_TABLE_VERSION(TABLE_NAME, MAJOR, MINOR, RESERVE1, RESERVE2, DECRIPTION);"
           "WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R LIMIT 5000) "
           "INSERT INTO TB_TABLE_VERSION SELECT 'TB_OTHER' || N, 1, 0, 0, 0, '' FROM R;"
           "INSERT INTO TB_TABLE_VERSION VALUES('TB_SYSTEM_LOG', 9, 0, 0, 0, '');"}},
         true},
        // Its values are bounded: a file past a bound passes, as one that cannot be read does.
        {"a value past the bound",
         {{u"Korvane_SystemLog.db",
           nullptr,
           {},
           false,
           false,
           6,
           "CREATE TABLE TB_TABLE_VERSION(TABLE_NAME, MAJOR, MINOR, RESERVE1, RESERVE2, DECRIPTION);"
           "INSERT INTO TB_TABLE_VERSION VALUES('TB_SYSTEM_LOG', 9, 0, 0, 0, zeroblob(70000));"}},
         true},
        {"rows past the bound in all",
         {{u"Korvane_SystemLog.db",
           nullptr,
           {},
           false,
           false,
           6,
           "CREATE TABLE TB_TABLE_VERSION(TABLE_NAME, MAJOR, MINOR, RESERVE1, RESERVE2, DECRIPTION);"
           "WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R LIMIT 20) "
           "INSERT INTO TB_TABLE_VERSION SELECT 'TB_OTHER' || N, 1, 0, 0, 0, printf('%.*c', 60000, 'x') FROM R;"
           "INSERT INTO TB_TABLE_VERSION VALUES('TB_SYSTEM_LOG', 9, 0, 0, 0, '');"}},
         true},
        {"a long description within the bounds",
         {{u"Korvane_SystemLog.db",
           nullptr,
           {},
           false,
           false,
           6,
           "CREATE TABLE TB_TABLE_VERSION(TABLE_NAME, MAJOR, MINOR, RESERVE1, RESERVE2, DECRIPTION);"
           "INSERT INTO TB_TABLE_VERSION VALUES('TB_SYSTEM_LOG', 9, 0, 0, 0, printf('%.*c', 60000, 'x'));"}},
         false},
        {"version table named in other letter case",
         {{u"Korvane_SystemLog.db",
           nullptr,
           {},
           false,
           false,
           6,
           "CREATE TABLE tb_table_version(TABLE_NAME, MAJOR, MINOR, RESERVE1, RESERVE2, DECRIPTION);"
           "INSERT INTO tb_table_version VALUES('TB_SYSTEM_LOG', 9, 0, 0, 0, '');"}},
         false},
        {"damaged plain file and a stale check line",
         {{u"Korvane_SystemLog.db", nullptr, {{"TB_SYSTEM_LOG", "1.0.0.1"}}, false, true}},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each case, so no case sees files left by another.
        vantu::test::TestHost host;
        vantu::win::overrideModuleFileName(u"C:\\Setup\\Install.exe");
        host.makeFolder(kPrevious);
        for (const DbFile& f : c.files) writeDb(host, f);
        // Writes the running program's path plus CRLF, as a run that did not close would have left
        // it.
        if (c.staleCheckLine) host.writeFile(u"C:\\.check", utf16le(getModulePath().str() + u"\r\n"));
        const auto before = snapshot(host.hostPath(kPrevious));
        InstallDlg dlg;
        // The catalogue is loaded before the check, as every test here that compares versions
        // does.
        dlg.dbInfoManager().initialize();
        EXPECT_EQ(c.compatible, dlg.previousDatabasesCompatible(CString(kPrevious)));
        // Read-only: every file keeps its bytes and the folder gains nothing; the bare agent's ".check" is gone.
        EXPECT_TRUE(before == snapshot(host.hostPath(kPrevious)));
        EXPECT_FALSE(host.exists(u"C:\\.check"));
        // The key must not reach the trace, even for cases that open encrypted files.
        EXPECT_EQ(std::string::npos, host.trace().find(kKey));
        // The unclean close made the reader run the quick check, which found the damage and left the file.
        EXPECT_EQ(c.staleCheckLine,
                  host.trace().find("integrity check failed on a read-only open") != std::string::npos);
        // Restores the real module name before the next case builds its host.
        vantu::win::overrideModuleFileName(u"");
    }
}

// A refusal names the previous folder in its alert.
TEST(InstallDlgDatabaseCheckTest, RefusalAlertNamesThePreviousFolder) {
    vantu::test::TestHost host;
    vantu::win::overrideModuleFileName(u"C:\\Setup\\Install.exe");
    writeDb(host, {u"Korvane_SystemLog.db", nullptr, {{"TB_SYSTEM_LOG", "1.0.1.0"}}});
    // The alert must show the refusal text in control 100 and the previous folder's path in
    // control 101; the script then clicks 103 to close it.
    vantu::test::ScriptedUi ui(
        "dialog *\nexpect 100 The previously installed data is NOT compatible with this product.\n"
        "expect 101 \"Please delete or rename the previous data directory(C:\\\\Old VANTU) before installation.\"\n"
        "click 103\n");
    InstallDlg dlg;
    dlg.dbInfoManager().initialize();
    // checkPreviousDatabases returns false after the alert has been answered.
    EXPECT_FALSE(dlg.checkPreviousDatabases(CString(kPrevious)));
    // finish returns 0 only when every scripted step was met.
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    vantu::win::overrideModuleFileName(u"");
}

// A file another program holds locked passes after a short wait instead of holding the installation up.
TEST(InstallDlgDatabaseCheckTest, LockedFilePassesAfterAShortWait) {
    vantu::test::TestHost host;
    vantu::win::overrideModuleFileName(u"C:\\Setup\\Install.exe");
    writeDb(host, {u"Korvane_SystemLog.db", nullptr, {{"TB_SYSTEM_LOG", "9.0.0.0"}}});
    // A second connection that takes the lock the check has to wait on.
    sqlite3* holder = nullptr;
    ASSERT_EQ(
        SQLITE_OK,
        sqlite3_open_v2(host.hostPath(std::u16string(kPrevious) + u"\\Server\\profile\\Korvane_SystemLog.db").c_str(),
                        &holder, SQLITE_OPEN_READWRITE, nullptr));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
    InstallDlg dlg;
    dlg.dbInfoManager().initialize();
    // Runs the check on its own thread so the wait can be bounded instead of hanging the test.
    auto check = std::async(std::launch::async, [&] { return dlg.previousDatabasesCompatible(CString(kPrevious)); });
    const bool quick = check.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(holder);
    EXPECT_TRUE(quick);
    EXPECT_TRUE(check.get());
    // Unlocked, the same file refuses.
    EXPECT_FALSE(dlg.previousDatabasesCompatible(CString(kPrevious)));
    EXPECT_FALSE(host.exists(u"C:\\.check"));
    vantu::win::overrideModuleFileName(u"");
}

// An empty folder passes without the catalogue being initialized or the module name overridden.
TEST(InstallDlgDatabaseCheckTest, NoPreviousFolderPassesWithoutLooking) {
    vantu::test::TestHost host;
    InstallDlg dlg;
    EXPECT_TRUE(dlg.checkPreviousDatabases(CString()));
}
