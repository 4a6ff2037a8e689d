// Dump and restore.
#include <gtest/gtest.h>

#include <cstdio>

#include "Brenlo/SQLiteAgent.h"
#include "platform/db/DatabaseFiles.h"
#include "tests/Brenlo/BrenloTestSupport.h"

using namespace Zorv;
using brenlo_test::DatabaseTest;

namespace {

// Flags for the agent's open: read-write, create the file when missing, and the serialized
// threading mode.
constexpr int kCreateFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;

class DumpTest : public DatabaseTest {
protected:
    // Opens the agent on a file with the open-time check off; ASSERT_TRUE here only returns from
    // this helper, so a caller goes on after a failed open.
    void openAgent(const char16_t* path) {
        DBInfo info;
        info.path = path;
        info.openFlags = kCreateFlags;
        info.checkOnOpen = false;
        ASSERT_TRUE(agent.open(info));
    }
    // The agent is closed before the base restores the previous assert handler, so an assertion
    // during close still throws AssertFired.
    void TearDown() override {
        agent.close();
        DatabaseTest::TearDown();
    }
    // Every row of every table, for comparing two databases.
    std::string contents(const char16_t* path) const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(hostPath(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::string out;
        sqlite3_stmt* s = nullptr;
        // Schema rows sorted by name make the text independent of creation order, and table names
        // are gathered in the same pass.
        sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name", -1, &s, nullptr);
        std::vector<std::string> tables;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int i = 0; i < 4; ++i) {
                auto t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                out += std::string(t != nullptr ? t : "<null>") + "|";
            }
            out += "\n";
            // sqlite_sequence is a table too, so its counters are compared along with the rows.
            if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "table") {
                tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
            }
        }
        sqlite3_finalize(s);
        for (const std::string& t : tables) {
            // The rowid is selected as the first column and used for the order, so restored row
            // ids are compared as well.
            std::string sql = "SELECT rowid, * FROM \"" + t + "\" ORDER BY rowid";
            sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    // Each value is written as its storage-class number and its raw bytes;
                    // column_bytes gives the length so NUL bytes inside a value count, and the
                    // type number tells a text from a blob of the same bytes.
                    out += std::to_string(sqlite3_column_type(s, i)) + ":";
                    out += std::string(static_cast<const char*>(sqlite3_column_blob(s, i)) != nullptr
                                           ? static_cast<const char*>(sqlite3_column_blob(s, i))
                                           : "",
                                       static_cast<size_t>(sqlite3_column_bytes(s, i))) +
                           "|";
                }
                out += "\n";
            }
            sqlite3_finalize(s);
        }
        sqlite3_close_v2(db);
        return out;
    }

    SQLiteAgent agent;
};

}  // namespace

// Pins the exact dump text: CRLF line ends, the table name double-quoted in the INSERT, a blob as
// X'..' hex, and no space between values.
TEST_F(DumpTest, GoldenFiveLines) {
    makeDb(u"C:\\data\\a.db", false,
           "CREATE TABLE TB_A(KEY text primary key, OBJECT blob); INSERT INTO TB_A VALUES('k1', X'0102');");
    openAgent(u"C:\\data\\a.db");
    ASSERT_TRUE(agent.dump(u"C:\\data\\a.sql"));
    EXPECT_EQ(
        "PRAGMA foreign_keys=OFF;\r\n"
        "BEGIN TRANSACTION;\r\n"
        "CREATE TABLE TB_A(KEY text primary key, OBJECT blob);\r\n"
        "INSERT INTO \"TB_A\" VALUES('k1',X'0102');\r\n"
        "COMMIT;\r\n",
        bytes(u"C:\\data\\a.sql"));
}

// Row 2 is deleted yet sqlite_sequence still holds 2; the sequence rows follow all table rows and
// precede the index, and the DELETE in front clears the 'S',1 entry that restoring row 1 leaves,
// so the counter comes back as 2.
TEST_F(DumpTest, AutoincrementSequenceComesLastWithItsHeldBackDelete) {
    makeDb(u"C:\\data\\a.db", false,
           "CREATE TABLE S(ID INTEGER PRIMARY KEY AUTOINCREMENT, V); INSERT INTO S(V) VALUES('a');"
           "INSERT INTO S(V) VALUES('b'); DELETE FROM S WHERE ID = 2; CREATE INDEX IDX_V ON S (V);");
    openAgent(u"C:\\data\\a.db");
    ASSERT_TRUE(agent.dump(u"C:\\data\\a.sql"));
    EXPECT_EQ(
        "PRAGMA foreign_keys=OFF;\r\n"
        "BEGIN TRANSACTION;\r\n"
        "CREATE TABLE S(ID INTEGER PRIMARY KEY AUTOINCREMENT, V);\r\n"
        "INSERT INTO \"S\" VALUES(1,'a');\r\n"
        "DELETE FROM sqlite_sequence;\r\n"
        "INSERT INTO \"sqlite_sequence\" VALUES('S',2);\r\n"
        "CREATE INDEX IDX_V ON S (V);\r\n"
        "COMMIT;\r\n",
        bytes(u"C:\\data\\a.sql"));
}

// Every awkward value must survive dump and restore: doubled quotes in table and column names, an
// apostrophe, an empty blob, a real, NULLs, text with LF LF and CR LF inside, a lone ';', plus an
// index and a view.
TEST_F(DumpTest, RoundTripKeepsEveryValue) {
    makeDb(u"C:\\data\\a.db", false,
           "CREATE TABLE \"odd \"\"name\"\"\"(\"col \"\"q\"\"\" TEXT, B BLOB, C REAL, D INTEGER);"
           "INSERT INTO \"odd \"\"name\"\"\" VALUES('it''s', X'', 1.5, NULL);"
           "INSERT INTO \"odd \"\"name\"\"\" VALUES('two' || char(10) || char(10) || 'lines' || char(13) || char(10), "
           "NULL, NULL, -7);"
           "CREATE TABLE S(ID INTEGER PRIMARY KEY AUTOINCREMENT, V); INSERT INTO S(V) VALUES(';');"
           "CREATE INDEX IDX_D ON \"odd \"\"name\"\"\" (D);"
           "CREATE VIEW V1 AS SELECT D FROM \"odd \"\"name\"\"\";");
    openAgent(u"C:\\data\\a.db");
    ASSERT_TRUE(agent.dump(u"C:\\data\\a.sql"));
    SQLiteAgent restorer;
    // A second agent, never opened, restores into a new file.
    ASSERT_TRUE(restorer.restore(u"C:\\data\\a.sql", u"C:\\data\\b.db"));
    EXPECT_EQ(contents(u"C:\\data\\a.db"), contents(u"C:\\data\\b.db"));
    // The restored file is unencrypted: a raw open without a key reads its schema.
    EXPECT_EQ("plain", fileForm(u"C:\\data\\b.db"));
}

TEST_F(DumpTest, Refusals) {
    makeDb(u"C:\\data\\a.db", false, "CREATE TABLE T(A); INSERT INTO T VALUES(1);");
    host.writeFile(u"C:\\data\\taken.sql", "keep");
    // The agent was never opened, so the dump fails and creates no file.
    EXPECT_FALSE(agent.dump(u"C:\\data\\new.sql"));  // closed agent
    EXPECT_FALSE(host.exists(u"C:\\data\\new.sql"));
    openAgent(u"C:\\data\\a.db");
    // An existing target is refused and its contents are left as they were.
    EXPECT_FALSE(agent.dump(u"C:\\data\\taken.sql"));
    EXPECT_EQ("keep", bytes(u"C:\\data\\taken.sql"));
    ASSERT_TRUE(agent.dump(u"C:\\data\\a.sql"));
    const std::string before = bytes(u"C:\\data\\a.db");
    // Restoring onto the very file the agent has open is refused, and its bytes are compared whole
    // afterwards.
    EXPECT_FALSE(agent.restore(u"C:\\data\\a.sql", u"C:\\data\\a.db"));
    EXPECT_TRUE(before == bytes(u"C:\\data\\a.db"));
    // A missing dump fails before any target file is made.
    EXPECT_FALSE(agent.restore(u"C:\\data\\missing.sql", u"C:\\data\\c.db"));
    EXPECT_FALSE(host.exists(u"C:\\data\\c.db"));
}

TEST_F(DumpTest, RestoreReportsFailuresAndRefusesAttach) {
    host.writeFile(u"C:\\data\\bad.sql",
                   "BEGIN TRANSACTION;\r\nCREATE TABLE T(A);\r\nINSERT INTO T VALUES(1);\r\nNOT SQL;\r\n"
                   "ATTACH 'C:\\data\\x.db' AS other;\r\nINSERT INTO T VALUES(2);\r\nCOMMIT;\r\n");
    SQLiteAgent restorer;
    // The path set here is the one the record's file line shows.
    restorer.path = u"C:\\data\\r.db";
    EXPECT_FALSE(restorer.restore(u"C:\\data\\bad.sql", u"C:\\data\\r.db"));
    // Restore failures are written to a fixed record file at the drive root, read back here as
    // bytes.
    const std::string record = bytes(u"C:\\sqlite_restore_error.txt");
    EXPECT_NE(std::string::npos, record.find("\nfile:[C:\\data\\r.db]\n"));
    EXPECT_NE(std::string::npos, record.find("code:[1]\nmsg:[restore: line error.]\nquery:[ATTACH"));
    EXPECT_EQ(std::string::npos, record.find("NOT SQL"));  // only the last failing statement is kept
    // The ATTACH is refused, so the file it names is never created.
    EXPECT_FALSE(host.exists(u"C:\\data\\x.db"));
    sqlite3* db = rawOpen(u"C:\\data\\r.db", false);
    // Rows 1 and 2 around the two failed lines are both stored, giving a count of 2.
    EXPECT_EQ("2", rawScalar(db, "SELECT count(*) FROM T"));
    sqlite3_close_v2(db);

    // A dump cut before its COMMIT stored nothing.
    host.writeFile(u"C:\\data\\cut.sql", "BEGIN TRANSACTION;\r\nCREATE TABLE T(A);\r\nCOMMIT;");
    // The final COMMIT has no line end, and a last line without one is not read as a line, as the
    // line-reading tests show.
    EXPECT_FALSE(restorer.restore(u"C:\\data\\cut.sql", u"C:\\data\\cut.db"));
}

// A dump file is outside input: a restore runs only statements of the kinds the dump format writes. Each refused
// line is recorded and skipped; the rows around it are stored, and nothing it asked for happens.
TEST_F(DumpTest, RestoreRunsOnlyWhatTheDumpFormatWrites) {
    struct Row {
        const char* name;
        const char* line;
        const char* rows;     // count(*) of T afterwards
        const char* refused;  // the start of the last refused line
    };
    const Row rows[] = {
        {"another PRAGMA", "PRAGMA temp_store_directory = 'C:\\data\\elsewhere';", "2", "PRAGMA temp_store"},
        {"a bare SELECT", "SELECT 1;", "2", "SELECT 1;"},
        {"an endless SELECT", "WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R) SELECT count(*) FROM R;",
         "2", "WITH RECURSIVE"},
        {"INSERT from a SELECT", "INSERT INTO T SELECT 5;", "2", "INSERT INTO T SELECT"},
        {"a row value made by zeroblob()", "INSERT INTO \"T\" VALUES(zeroblob(500000000));", "2",
         "INSERT INTO \"T\" VALUES(zeroblob"},
        {"a row value made by printf()", "INSERT INTO \"T\" VALUES(printf('%.*c',900000000,'x'));", "2",
         "INSERT INTO \"T\" VALUES(printf"},
        {"a trigger that fires on the next row",
         "CREATE TRIGGER TR AFTER INSERT ON T BEGIN INSERT INTO T SELECT N FROM (WITH RECURSIVE R(N) AS "
         "(SELECT 1 UNION ALL SELECT N + 1 FROM R) SELECT N FROM R); END;",
         "1", "INSERT INTO \"T\" VALUES(2);"},
    };
    // n names each case's files; only the second use increments it, so hostilea.sql restores into
    // hostilea.db, and so on.
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::u16string dump = u"C:\\data\\hostile" + std::u16string(1, static_cast<char16_t>(u'a' + n)) + u".sql";
        const std::u16string db = u"C:\\data\\hostile" + std::u16string(1, static_cast<char16_t>(u'a' + n++)) + u".db";
        // The hostile line sits between rows 1 and 2 of an otherwise well-formed dump.
        host.writeFile(dump, std::string("PRAGMA foreign_keys=OFF;\r\nBEGIN TRANSACTION;\r\nCREATE TABLE T(A);\r\n"
                                         "INSERT INTO \"T\" VALUES(1);\r\n") +
                                 row.line + "\r\nINSERT INTO \"T\" VALUES(2);\r\nCOMMIT;\r\n");
        SQLiteAgent restorer;
        // Every case fails the restore, since at least one line was refused.
        EXPECT_FALSE(restorer.restore(dump.c_str(), db.c_str()));
        const std::string record = bytes(u"C:\\sqlite_restore_error.txt");
        // The record keeps the start of the refused statement after "query:[", printed on failure
        // to show what was kept instead.
        EXPECT_NE(std::string::npos, record.find(std::string("query:[") + row.refused)) << record;
        sqlite3* connection = rawOpen(db.c_str(), false);
        // Most cases keep both rows; in the trigger case the insert of row 2 is what the record
        // shows, and T holds only row 1.
        EXPECT_EQ(row.rows, rawScalar(connection, "SELECT count(*) FROM T"));
        sqlite3_close_v2(connection);
    }
}

// A value past its bound, or rows past the database's budget, fail the restore and leave no file; a dump within
// both is restored. The bounds are lowered here so that small dumps reach them.
TEST_F(DumpTest, RestoreBoundsItsValuesAndItsDatabase) {
    struct Row {
        const char* name;
        SQLiteAgent::RestoreLimits limits;
        size_t valueBytes;  // of each row's text value
        int rows;
        bool restored;
    };
    // Worked numbers: a 2000-byte value passes the 1000 bound while 900 stays under it; 4 rows of
    // 100000 bytes make 400000, past 256 * 1024 = 262144, while one such row fits.
    const Row rows[] = {
        {"a value past its bound", {1000, SQLiteAgent::kRestoreDatabaseBytes}, 2000, 1, false},
        {"a value within its bound", {1000, SQLiteAgent::kRestoreDatabaseBytes}, 900, 1, true},
        {"rows past the database budget", {SQLiteAgent::kRestoreValueBytes, 256 * 1024}, 100000, 4, false},
        {"rows within the database budget", {SQLiteAgent::kRestoreValueBytes, 256 * 1024}, 100000, 1, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::u16string dump = u"C:\\data\\big" + std::u16string(1, static_cast<char16_t>(u'a' + n)) + u".sql";
        const std::u16string db = u"C:\\data\\big" + std::u16string(1, static_cast<char16_t>(u'a' + n++)) + u".db";
        std::string text = "PRAGMA foreign_keys=OFF;\r\nBEGIN TRANSACTION;\r\nCREATE TABLE T(A);\r\n";
        // Each row repeats one letter, 'a' plus its index, valueBytes times.
        for (int i = 0; i < row.rows; ++i)
            text += "INSERT INTO \"T\" VALUES('" + std::string(row.valueBytes, static_cast<char>('a' + i)) + "');\r\n";
        host.writeFile(dump, text + "INSERT INTO \"T\" VALUES(1);\r\nCOMMIT;\r\n");
        SQLiteAgent restorer;
        // The limits are set on the agent before restore reads the dump.
        restorer.restoreLimits = row.limits;
        EXPECT_EQ(row.restored, restorer.restore(dump.c_str(), db.c_str()));
        // A failed restore leaves no database file, and in every case no rollback journal stays
        // behind.
        EXPECT_EQ(row.restored, host.exists(db));
        EXPECT_FALSE(host.exists(db + u"-journal"));
    }
}

TEST_F(DumpTest, ReadDumpLine) {
    const std::string longLine(10000, 'x');
    // Lines: 10000 x's with CRLF, ab with LF, a lone LF, cd with CRLF, a lone CRLF, and last with
    // no line end.
    host.writeFile(u"C:\\data\\lines.txt", longLine + "\r\nab\n\ncd\r\n\r\nlast");
    FILE* f = vantu::db::openPrivateFile(u"C:\\data\\lines.txt", "r");
    ASSERT_NE(nullptr, f);
    std::vector<char> buffer;
    // The buffer grows to hold the whole 10000-byte line with its CRLF stripped and a terminating
    // NUL, since data() is read as a C string.
    ASSERT_TRUE(SQLiteAgent::readDumpLine(f, buffer));
    EXPECT_EQ(longLine, std::string(buffer.data()));
    ASSERT_TRUE(SQLiteAgent::readDumpLine(f, buffer));
    EXPECT_EQ("ab", std::string(buffer.data()));
    // A line holding only its line end is read together with the next one.
    ASSERT_TRUE(SQLiteAgent::readDumpLine(f, buffer));
    EXPECT_EQ("\ncd", std::string(buffer.data()));
    ASSERT_TRUE(SQLiteAgent::readDumpLine(f, buffer));
    EXPECT_EQ("\r", std::string(buffer.data()));  // one byte before the LF: its CR stays
    // last has no line end, so it is not returned.
    EXPECT_FALSE(SQLiteAgent::readDumpLine(f, buffer));
    std::fclose(f);
}

TEST_F(DumpTest, DumpAndRecordFilesAreOwnerOnly) {
    makeDb(u"C:\\data\\a.db", false, "CREATE TABLE T(A);");
    openAgent(u"C:\\data\\a.db");
    ASSERT_TRUE(agent.dump(u"C:\\data\\a.sql"));
    Query q{Y4String(u"SELECT * FROM MISSING")};
    // A query on a missing table throws, and that failure writes the last-error record checked
    // below.
    EXPECT_ANY_THROW(agent.executeQuery(q));
    struct stat st {};
    ASSERT_EQ(0, ::stat(hostPath(u"C:\\data\\a.sql").c_str(), &st));
    // Masking with 0777 compares only the permission bits: read and write for the owner, nothing
    // for group or others.
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    ASSERT_EQ(0, ::stat(hostPath(u"C:\\sqlite_last_error.txt").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
}

// One malformed line of a dump (a quote that never closes, a NUL byte) is lost alone: the lines after it are
// restored, a value spread over lines among them.
TEST_F(DumpTest, MalformedLineLosesOnlyItself) {
    struct Case {
        const char* name;
        std::string badLine;
        std::string recorded;  // what the error record shows as the failing query
        // The bound on one statement's bytes, left at the agent's default unless a case lowers it.
        size_t statementBytes = SQLiteAgent::kRestoreStatementBytes;
    };
    // Lowered bounds, so that a short line and a few joined lines pass them.
    const std::string longLine = "INSERT INTO \"T\" VALUES(2,'" + std::string(5000, 'x') + "');";
    const Case cases[] = {
        {"unclosed quote", "INSERT INTO \"T\" VALUES(2,'never closed);", "query:[INSERT INTO \"T\" VALUES(2,'never"},
        {"NUL byte", std::string("INSERT INTO \"T\" VALUES(2,'a\0b');", 33), "query:[INSERT INTO \"T\" VALUES(2,'a]"},
        {"a line past the bound, kept only as its first bytes", longLine, "query:[" + longLine.substr(0, 1000) + "]",
         1000},
        {"lines joined past the bound", "INSERT INTO \"T\" VALUES(2,'never closed);",
         "query:[INSERT INTO \"T\" VALUES(2,'never", 1000},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rows;
        // 2000 rows, ids 100 to 2099, follow the bad line, so any later line lost with it would
        // show in U's count.
        for (int i = 100; i < 2100; ++i) rows += "INSERT INTO \"U\" VALUES(" + std::to_string(i) + ");\r\n";
        host.writeFile(u"C:\\data\\bad.sql",
                       "PRAGMA foreign_keys=OFF;\r\nBEGIN TRANSACTION;\r\nCREATE TABLE T(K, V);\r\n"
                       "INSERT INTO \"T\" VALUES(1,'one');\r\n" +
                           c.badLine +
                           "\r\n"
                           "INSERT INTO \"T\" VALUES(3,'three');\r\n"
                           "INSERT INTO \"T\" VALUES(4,'two\r\nlines');\r\n"
                           "CREATE TABLE U(A);\r\n" +
                           rows + "COMMIT;\r\n");
        SQLiteAgent restorer;
        // Each case sets its own statement bound before the restore.
        restorer.restoreLimits.statementBytes = c.statementBytes;
        // Each case restores into its own file, r0 to r3.
        const std::u16string target = u"C:\\data\\r" + std::u16string(1, static_cast<char16_t>(u'0' + n++)) + u".db";
        EXPECT_FALSE(restorer.restore(u"C:\\data\\bad.sql", target.c_str()));
        sqlite3* db = rawOpen(target, false);
        // T must hold rows 1, 3 and 4 in every case; row 4's value spread over two lines comes
        // back with LF only, the CR before its line end dropped.
        EXPECT_EQ("1|one,3|three,4|two\nlines,", [&] {
            std::string out;
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, "SELECT K, V FROM T ORDER BY K", -1, &s, nullptr);
            while (sqlite3_step(s) == SQLITE_ROW) {
                out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + "|" +
                       reinterpret_cast<const char*>(sqlite3_column_text(s, 1)) + ",";
            }
            sqlite3_finalize(s);
            return out;
        }());
        EXPECT_EQ("2000", rawScalar(db, "SELECT count(*) FROM U"));
        sqlite3_close_v2(db);
        // The record is printed on failure so the recorded query can be seen.
        EXPECT_NE(std::string::npos, bytes(u"C:\\sqlite_restore_error.txt").find(c.recorded))
            << bytes(u"C:\\sqlite_restore_error.txt");
    }
}

// A line past the bound is read to its line end but keeps only its first bytes; the lines after it are whole.
TEST_F(DumpTest, ReadDumpLineKeepsAtMostItsBound) {
    const std::string longLine(10000, 'x');
    host.writeFile(u"C:\\data\\lines.txt", longLine + "\r\n" + std::string(100, 'y') + "\r\nab\n" + longLine);
    FILE* f = vantu::db::openPrivateFile(u"C:\\data\\lines.txt", "r");
    ASSERT_NE(nullptr, f);
    std::vector<char> buffer;
    size_t length = 0;
    bool cut = false;
    // With a bound of 100 the first line is read to its CRLF, but only 100 bytes are kept, length
    // reports them, and cut is set.
    ASSERT_TRUE(SQLiteAgent::readDumpLine(f, buffer, &length, 100, &cut));
    EXPECT_EQ(std::string(100, 'x'), std::string(buffer.data(), length));
    EXPECT_TRUE(cut);
    // The buffer stays under 1000 bytes, so the 9900 skipped bytes were never stored.
    EXPECT_LT(buffer.size(), 1000u);
    ASSERT_TRUE(SQLiteAgent::readDumpLine(f, buffer, &length, 100, &cut));
    EXPECT_EQ(std::string(100, 'y'), std::string(buffer.data(), length));  // a line at the bound is whole
    EXPECT_FALSE(cut);
    ASSERT_TRUE(SQLiteAgent::readDumpLine(f, buffer, &length, 100, &cut));
    EXPECT_EQ("ab", std::string(buffer.data(), length));
    EXPECT_FALSE(cut);
    // A last line without its line end is no line, past the bound too.
    EXPECT_FALSE(SQLiteAgent::readDumpLine(f, buffer, &length, 100, &cut));
    std::fclose(f);
}

// A line holding a NUL byte is read to its own line end; the line after it stays a line of its own.
TEST_F(DumpTest, ReadDumpLineReadsPastANulByte) {
    host.writeFile(u"C:\\data\\lines.txt", std::string("a\0b\r\nnext\r\n", 11));
    FILE* f = vantu::db::openPrivateFile(u"C:\\data\\lines.txt", "r");
    ASSERT_NE(nullptr, f);
    std::vector<char> buffer;
    size_t length = 0;
    // length is needed here, since read as a C string the line would end at its NUL.
    ASSERT_TRUE(SQLiteAgent::readDumpLine(f, buffer, &length));
    EXPECT_EQ(std::string("a\0b", 3), std::string(buffer.data(), length));
    ASSERT_TRUE(SQLiteAgent::readDumpLine(f, buffer, &length));
    EXPECT_EQ("next", std::string(buffer.data(), length));
    // Both lines are used up, so nothing is left to read.
    EXPECT_FALSE(SQLiteAgent::readDumpLine(f, buffer, &length));
    std::fclose(f);
}
