// Execution forms, the error dispatch and its records, busy waiting, recycling, the size cap.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "Brenlo/SQLiteAgent.h"
#include "Y4Foundation/Y4Exception.h"
#include "tests/Brenlo/BrenloTestSupport.h"

using namespace Zorv;
using brenlo_test::DatabaseTest;

namespace {

// Read-write, create when absent, and the serialized threading mode, which
// BusyIsWaitedForUntilAnotherConnectionLetsGo relies on when it drives the agent from a second
// thread.
constexpr int kCreateFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
// Every ExecTest case works on this file, which SetUp creates with table T before the agent opens
// it.
const char16_t* const kDb = u"C:\\data\\e.db";

// Answers from a script, the last one repeated.
class ScriptedHandler : public DBErrorHandler {
public:
    // The script must hold at least one answer because handleError falls back to its last element;
    // HandlerAnswers passes {0} even for the case that installs no handler.
    explicit ScriptedHandler(std::vector<int32_t> answers) : answers_(std::move(answers)) {}
    // Records each code, then answers by call count and repeats the last entry past the end. For
    // example, with {2, 0} the calls answer 2, 0, 0 and so on.
    int32_t handleError(int32_t code, const Y4String&, const Query&) override {
        codes.push_back(code);
        size_t i = calls++;
        return answers_[i < answers_.size() ? i : answers_.size() - 1];
    }
    // Codes in the order the agent reported them, which tests compare against whole vectors such
    // as {SQLITE_FULL}.
    std::vector<int32_t> codes;
    // Incremented before indexing, so after the agent returns it equals the number of times the
    // agent consulted the handler.
    size_t calls = 0;

private:
    std::vector<int32_t> answers_;
};

class ExecTest : public DatabaseTest {
protected:
    // checkOnOpen is off so that opening does no checks of its own. The error records expect the
    // file:[C:\data\e.db] line, which matches the path stored on the agent.
    void SetUp() override {
        DatabaseTest::SetUp();
        makeDb(kDb, false, "CREATE TABLE T(A INTEGER PRIMARY KEY, B);");
        info.path = kDb;
        info.openFlags = kCreateFlags;
        info.checkOnOpen = false;
        ASSERT_TRUE(agent.open(info));
        agent.path = kDb;
    }
    // Closes the connection before the base fixture tears down the files it opened.
    void TearDown() override {
        agent.close();
        DatabaseTest::TearDown();
    }
    // Runs a text that may hold several statements separated by semicolons, with no handler unless
    // a test sets one.
    bool run(const char16_t* sql) {
        Query q{Y4String(sql)};
        return agent.executeQuery(q);
    }
    std::string records(const char16_t* file) const { return bytes(file); }
    // Searches again from one past each hit, so overlapping matches count: "aa" occurs twice in
    // "aaa".
    static int countOf(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

    DBInfo info;
    SQLiteAgent agent;
};

}  // namespace

// ORDER BY A puts the rows as 1, 2, 4 and 3000000000, so rows[0] is the real 0.1, rows[1] the text
// with an embedded NUL, rows[2] the two-byte blob and rows[3] the value that needs 64 bits next to
// a NULL.
TEST_F(ExecTest, SelectBuildsTypedValues) {
    ASSERT_TRUE(
        run(u"INSERT INTO T VALUES(3000000000, NULL); INSERT INTO T VALUES(1, 0.1);"
            u"INSERT INTO T VALUES(2, 'a' || char(0) || 'b'); INSERT INTO T VALUES(4, X'00FF');"));
    Query q{Y4String(u"SELECT A, B FROM T ORDER BY A")};
    DBResultSet rs;
    ASSERT_TRUE(agent.executeSelectQuery(q, rs));
    ASSERT_EQ(4, rs.rowCount());
    EXPECT_EQ(DBData::kFloat, rs.rows[0].values[1]->type);
    // The real column is expected to come back as a float, so the comparison uses 0.1f and not
    // 0.1.
    EXPECT_EQ(0.1f, *static_cast<const float*>(rs.rows[0].value(1)));
    // Read as a C string, the text stops at the embedded NUL, so only "a" is seen.
    EXPECT_STREQ("a", static_cast<const char*>(rs.rows[1].value(1)));
    EXPECT_EQ(DBData::kBlob, rs.rows[2].values[1]->type);
    EXPECT_EQ(2, rs.rows[2].values[1]->size);
    EXPECT_EQ(3000000000LL, *static_cast<const int64_t*>(rs.rows[3].value(0)));
    // NULL is expected as an empty text of size 0 whose value is still a readable "" rather than a
    // null pointer.
    const DBData* null = rs.rows[3].values[1];
    EXPECT_EQ(DBData::kText, null->type);
    EXPECT_EQ(0, null->size);
    EXPECT_STREQ("", static_cast<const char*>(null->value()));
}

TEST_F(ExecTest, TextQueryHeaderOnlyWithRows) {
    ASSERT_TRUE(run(u"INSERT INTO T VALUES(1, 'x'); INSERT INTO T VALUES(2, NULL);"));
    TextQueryResult r;
    r.withColumnNames = true;
    Query q{Y4String(u"SELECT A, B FROM T ORDER BY A")};
    ASSERT_TRUE(agent.executeTextQuery(q, r));
    // The header row comes first and NULL is rendered as "<null>".
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"A", "B"}, {"1", "x"}, {"2", "<null>"}}), r.rows);
    TextQueryResult none;
    none.withColumnNames = true;
    // A query with no rows must also leave out the header, even though withColumnNames is set.
    Query empty{Y4String(u"SELECT A FROM T WHERE A > 9")};
    ASSERT_TRUE(agent.executeTextQuery(empty, none));
    EXPECT_TRUE(none.rows.empty());
}

// 120 counted retries, then accept.
std::vector<int32_t> unlimitedRetries() {
    // The handler answers 7 on its first 120 calls and accepts with 0 on the 121st, which is past
    // the 101 calls the limited case stops at.
    std::vector<int32_t> answers(120, 7);
    answers.push_back(0);
    return answers;
}

// Fills a table to the last row the size cap lets in: batches of falling size, each failing batch rolled back
// whole. TIME falls as rowid rises.
void fillUntilFull(sqlite3* db, const std::string& table, const std::string& value) {
    // Turning synchronous off only speeds up the thousands of small inserts that follow.
    sqlite3_exec(db, "PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
    // Each batch size is inserted repeatedly until an insert fails at the cap, and then the next
    // smaller size is tried. The table therefore ends within one row of the cap, because a failing
    // statement leaves no rows behind.
    for (int batch : {1000, 100, 10, 1}) {
        const std::string sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT " +
                                std::to_string(batch) + ") INSERT INTO " + table + " SELECT " + value + " FROM n;";
        // The empty body is intended, since the condition does the work, and the first error
        // (SQLITE_FULL) ends the loop.
        while (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        }
    }
}

// The dispatch of a failing statement by the handler's answers.
TEST_F(ExecTest, HandlerAnswers) {
    // Each case gives the handler script, whether retries are capped, the expected return or
    // exception text, how many times the handler is called, and which record file should get a
    // block.
    struct Case {
        const char* name;
        std::vector<int32_t> answers;  // empty: no handler
        bool limited;                  // retryWithoutLimit false
        const char* outcome;           // "true", "false", "SQLITE ERROR", "DB CORRUPT"
        size_t calls;
        const char16_t* recordFile;  // where the block goes, or null
    } cases[] = {
        {"none", {}, false, "SQLITE ERROR", 0, u"C:\\sqlite_last_error.txt"},
        {"accept", {0}, false, "true", 1, nullptr},
        {"fail", {1}, false, "SQLITE ERROR", 1, u"C:\\sqlite_last_error.txt"},
        {"retry then accept", {2, 0}, false, "true", 2, nullptr},
        {"corrupt", {3}, false, "DB CORRUPT", 1, u"C:\\sqlite_corrupt.txt"},
        {"counted, limited", {7}, true, "false", 101, nullptr},
        {"counted, unlimited", unlimitedRetries(), false, "true", 121, nullptr},
    };
    // From the expectations: answer 0 accepts, 1 fails with a "SQLITE ERROR" exception, 2 retries,
    // 3 throws "DB CORRUPT" into its own record file, and 7 is a counted retry that gives up with
    // false after 101 calls when limited.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both record files are emptied so that each case sees only the block it wrote.
        host.writeFile(u"C:\\sqlite_last_error.txt", "");
        host.writeFile(u"C:\\sqlite_corrupt.txt", "");
        ScriptedHandler handler(c.answers.empty() ? std::vector<int32_t>{0} : c.answers);
        // In the "none" case the handler exists but is not installed, so its call count stays at
        // 0.
        agent.errorHandler = c.answers.empty() ? nullptr : &handler;
        Query q{Y4String(u"INSERT INTO MISSING VALUES(1);")};
        q.retryWithoutLimit = !c.limited;
        std::string outcome;
        // Every case expects the agent's "sqlite error exec" line on standard output, even the
        // ones that end in success.
        testing::internal::CaptureStdout();
        try {
            outcome = agent.executeQuery(q) ? "true" : "false";
        } catch (const Y4Exception& e) {
            // The exception's where() text is the outcome the case table compares against.
            outcome = e.where().toUtf8();
        }
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.outcome, outcome);
        EXPECT_EQ(c.calls, handler.calls);
        EXPECT_NE(std::string::npos, out.find("sqlite error exec : no such table: MISSING"));
        const std::string last = records(u"C:\\sqlite_last_error.txt");
        const std::string corrupt = records(u"C:\\sqlite_corrupt.txt");
        if (c.recordFile == nullptr) {
            // Cases without a record expect both files to stay empty.
            EXPECT_EQ("", last + corrupt);
        } else {
            const std::string block = records(c.recordFile);
            // A single time:[ line means exactly one block was written for the failing statement.
            EXPECT_EQ(1, countOf(block, "time:["));
            EXPECT_NE(std::string::npos, block.find("\nfile:[C:\\data\\e.db]\nthread:["));
            EXPECT_NE(std::string::npos, block.find("]\ncode:[1]\nmsg:[no such table: MISSING]\n"
                                                    "query:[INSERT INTO MISSING VALUES(1);]\n"));
        }
    }
    // The last case's handler has gone out of scope, so the pointer is cleared before TearDown.
    agent.errorHandler = nullptr;
}

// With answer 7 the table form gives up after the first call, while executeQuery retries.
TEST_F(ExecTest, TableQueryCountedRetryFailsAtOnce) {
    ScriptedHandler handler({7});
    agent.errorHandler = &handler;
    TableQueryResult r;
    Query q{Y4String(u"SELECT * FROM MISSING")};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(agent.executeTableQuery(q, r));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(1u, handler.calls);
    agent.errorHandler = nullptr;
    ASSERT_TRUE(run(u"INSERT INTO T VALUES(5, 'z');"));
    Query ok{Y4String(u"SELECT A, B FROM T")};
    // The cells array from the table form is laid out as the header row followed by the data rows.
    // With two columns, cells[1] is the name "B" and cells[3] is the row's B value.
    ASSERT_TRUE(agent.executeTableQuery(ok, r));
    ASSERT_EQ(1, r.rowCount);
    EXPECT_STREQ("B", r.cells[1]);
    EXPECT_STREQ("z", r.cells[3]);
    // The result is released with sqlite3_free_table, so the caller owns the array.
    sqlite3_free_table(r.cells);
}

// The other connection holds an exclusive lock while the agent inserts from a thread, and the
// insert is expected to wait and then succeed once the lock is committed.
TEST_F(ExecTest, BusyIsWaitedForUntilAnotherConnectionLetsGo) {
    sqlite3* other = rawOpen(kDb, false);
    ASSERT_EQ(SQLITE_OK, rawExec(other, "BEGIN EXCLUSIVE; INSERT INTO T VALUES(1, 'other');"));
    std::atomic<bool> started{false};
    std::thread writer([&] {
        started = true;
        Query q{Y4String(u"INSERT INTO T VALUES(2, 'agent');")};
        testing::internal::CaptureStdout();
        EXPECT_TRUE(agent.executeQuery(q));
        testing::internal::GetCapturedStdout();
    });
    while (!started) std::this_thread::yield();
    // The 50 ms pause gives the thread time to reach the lock before COMMIT, but it does not
    // guarantee this.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(SQLITE_OK, rawExec(other, "COMMIT;"));
    writer.join();
    sqlite3_close_v2(other);
    // The count of 2 is the other connection's committed row plus the agent's row.
    EXPECT_EQ("2", rawScalar(agent.connection, "SELECT count(*) FROM T"));
}

TEST_F(ExecTest, FullTableRecyclesOldestRowsOnce) {
    // TIME falls as rowid rises: an order by the index on TIME would delete the newest rows instead.
    ASSERT_TRUE(run(u"CREATE TABLE TB_LOG(TIME INTEGER, DATA TEXT); CREATE INDEX IDX_TIME ON TB_LOG(TIME);"));
    // The cap is recorded on the agent and also applied to the open connection through setMaxSize.
    agent.maxSizeKB = 96;
    agent.recycleWhenFull = true;
    ASSERT_TRUE(agent.setMaxSize(96));
    testing::internal::CaptureStdout();
    // TIME is 1000000 minus i minus the current highest rowid, so on an empty table the first row
    // gets 999999 and every later row gets a smaller value.
    fillUntilFull(agent.connection, "TB_LOG", "1000000 - i - (SELECT ifnull(max(rowid), 0) FROM TB_LOG), 'row'");
    const int before = std::stoi(rawScalar(agent.connection, "SELECT count(*) FROM TB_LOG"));
    // More than 1000 rows are needed so that removing the oldest 1000 still leaves some behind.
    ASSERT_GT(before, 1000);
    EXPECT_TRUE(run(u"INSERT INTO TB_LOG(TIME, DATA) VALUES(7, 'new');"));
    std::string out = testing::internal::GetCapturedStdout();
    // The single "overwrite db" line shows that one recycle made enough room.
    EXPECT_EQ(1, countOf(out, "overwrite db"));
    // The lowest surviving rowid of 1001 shows that rowids 1 to 1000 were removed by rowid and not
    // by TIME.
    EXPECT_EQ("1001", rawScalar(agent.connection, "SELECT min(rowid) FROM TB_LOG"));
    EXPECT_EQ(std::to_string(before - 1000 + 1), rawScalar(agent.connection, "SELECT count(*) FROM TB_LOG"));
}

// Without recycling, SQLITE_FULL goes to the handler. Answer 0 accepts it, so run returns true
// even though the 20000-byte blob cannot fit in 8 KB.
TEST_F(ExecTest, FullWithoutRecyclingGoesToTheHandler) {
    ScriptedHandler handler({0});
    agent.errorHandler = &handler;
    ASSERT_TRUE(agent.setMaxSize(8));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(run(u"INSERT INTO T VALUES(1, zeroblob(20000));"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ((std::vector<int32_t>{SQLITE_FULL}), handler.codes);
    agent.errorHandler = nullptr;
}

TEST_F(ExecTest, SetMaxSize) {
    // A cap of 0 is rejected.
    EXPECT_FALSE(agent.setMaxSize(0));
    EXPECT_TRUE(agent.setMaxSize(1000));
    // max_page_count is the cap in bytes divided by the page size the database actually uses.
    EXPECT_EQ(std::to_string(1000 * 1024 / std::stoi(rawScalar(agent.connection, "PRAGMA page_size"))),
              rawScalar(agent.connection, "PRAGMA max_page_count"));
    // 4096-byte pages: 1000 KB is 250 pages.
    makeDb(u"C:\\data\\p4.db", false, "PRAGMA page_size = 4096; CREATE TABLE X(A);");
    SQLiteAgent other;
    DBInfo p4;
    p4.path = u"C:\\data\\p4.db";
    p4.openFlags = kCreateFlags;
    p4.checkOnOpen = false;
    // Here the cap comes from DBInfo and is applied during open, with no setMaxSize call.
    p4.maxSizeKB = 1000;
    ASSERT_TRUE(other.open(p4));
    EXPECT_EQ("250", rawScalar(other.connection, "PRAGMA max_page_count"));
    other.close();
}

namespace {

// Collects every value using its byte length, so embedded NULs and empty blobs survive. It can
// also interrupt the agent from inside the callback.
class Rows : public DBRowTarget {
public:
    bool onRow(void* context, int columnCount, char** values, char**, int* byteLengths) override {
        ++rows;
        lastContext = context;
        for (int i = 0; i < columnCount; ++i) {
            cells.push_back(values[i] == nullptr ? "<null>" : std::string(values[i], byteLengths[i]));
        }
        if (agentToInterrupt != nullptr) agentToInterrupt->interrupt();
        // Returning false stops the query: with stopAfter at 1, the first row is the last one
        // read.
        return rows < stopAfter;
    }
    int rows = 0;
    int stopAfter = 1000;
    void* lastContext = nullptr;
    std::vector<std::string> cells;
    SQLiteAgent* agentToInterrupt = nullptr;
};

}  // namespace

TEST_F(ExecTest, CallbackForm) {
    ASSERT_TRUE(
        run(u"INSERT INTO T VALUES(1, X''); INSERT INTO T VALUES(2, X'410042'); INSERT INTO T VALUES(3, NULL);"));
    Rows rows;
    int context = 0;
    CallbackInfo info{&context, &rows};
    Query q{Y4String(u"SELECT B FROM T ORDER BY A;")};
    ASSERT_TRUE(agent.executeCallbackQuery(q, &info));
    EXPECT_EQ(&context, rows.lastContext);
    // X'' comes back as an empty string, X'410042' as three bytes including the NUL, and NULL as a
    // null pointer.
    EXPECT_EQ((std::vector<std::string>{"", std::string("A\0B", 3), "<null>"}), rows.cells);

    // An early stop is an error: code 4 to the handler, a record, a rollback.
    host.writeFile(u"C:\\sqlite_last_error.txt", "");
    ScriptedHandler handler({7});
    agent.errorHandler = &handler;
    Rows stopper;
    stopper.stopAfter = 1;
    CallbackInfo stopInfo{nullptr, &stopper};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(agent.executeCallbackQuery(q, &stopInfo));
    testing::internal::GetCapturedStdout();
    // One code despite answer 7 shows that the stopped callback query was not run again.
    EXPECT_EQ((std::vector<int32_t>{SQLITE_ABORT}), handler.codes);
    EXPECT_NE(std::string::npos, records(u"C:\\sqlite_last_error.txt").find("msg:[Error:executeCallbackQuery]"));
    agent.errorHandler = nullptr;

    // Interrupted: false, no record.
    host.writeFile(u"C:\\sqlite_last_error.txt", "");
    Rows interrupted;
    // The interrupt is raised on the first row of the 100000-row query, and the agent must then
    // return false without writing a record.
    interrupted.agentToInterrupt = &agent;
    CallbackInfo interruptInfo{nullptr, &interrupted};
    Query big{
        Y4String(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 100000) SELECT i FROM n;")};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(agent.executeCallbackQuery(big, &interruptInfo));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(SQLITE_INTERRUPT, agent.errorCode());
    EXPECT_EQ("", records(u"C:\\sqlite_last_error.txt"));
}

// The expected text joins the condition, the method name, the qualified function, the module and a
// line number with '|'. Moving the assertion therefore changes this string.
TEST_F(ExecTest, CallbackWithoutInfoAsserts) {
    Query q{Y4String(u"SELECT 1;")};
    try {
        agent.executeCallbackQuery(q, nullptr);
        ADD_FAILURE() << "no assertion";
    } catch (const brenlo_test::AssertFired& e) {
        EXPECT_STREQ(
            "callbackInfo != 0|executeCallbackQuery|Zorv::SQLiteAgent::executeCallbackQueryImpl|Brenlo/SQLiteAgent|897",
            e.what());
    }
}

TEST_F(ExecTest, BlobForms) {
    Query one{Y4String(u"INSERT INTO T(B) VALUES(?);")};
    // Two blobs on a one-parameter statement are expected to produce two rows, of lengths 3 and 0.
    one.addBlob("\x01\x00\x02", 3);
    one.addBlob("", 0);
    ASSERT_TRUE(agent.executeDirectBlobQuery(one));
    // Requests of one text share a statement; another text in between gets its own.
    QueryList bulk(4, Query{Y4String(u"INSERT INTO T(B) VALUES(?);")});
    bulk[2].text = u"INSERT INTO T(B) SELECT ?;";
    bulk[0].addBlob("x", 1);
    bulk[1].addBlob("yz", 2);
    bulk[2].addBlob("abc", 3);
    bulk[3].addBlob("q", 1);
    ASSERT_TRUE(agent.executeDirectBlobBulkQuery(bulk));
    EXPECT_EQ("3,0,1,2,3,1,", [&] {
        TextQueryResult r;
        Query q{Y4String(u"SELECT length(B) FROM T ORDER BY A")};
        agent.executeTextQuery(q, r);
        std::string s;
        for (auto& row : r.rows) s += row[0] + ",";
        return s;
    }());
    // A nonzero autocommit means the bulk left no transaction open.
    EXPECT_NE(0, sqlite3_get_autocommit(agent.connection));

    // A failing bulk rolls back every statement of it.
    host.writeFile(u"C:\\sqlite_last_error.txt", "");
    // Both requests insert A = 100, so the second breaks the primary key. The expected count of 0
    // shows that the first insert was undone as well.
    QueryList failing(2, Query{Y4String(u"INSERT INTO T(A, B) VALUES(100, ?);")});
    failing[0].addBlob("a", 1);
    failing[1].addBlob("b", 1);
    EXPECT_FALSE(agent.executeDirectBlobBulkQuery(failing));
    EXPECT_EQ("0", rawScalar(agent.connection, "SELECT count(*) FROM T WHERE A = 100"));
    EXPECT_NE(std::string::npos, records(u"C:\\sqlite_last_error.txt").find("msg:[Error:executeDirectBlobBulkQuery]"));
    EXPECT_NE(0, sqlite3_get_autocommit(agent.connection));
}

// Unlike the text insert, the blob form must both recycle the oldest 1000 rowids and commit,
// leaving the new blob as the last row.
TEST_F(ExecTest, FullBlobTableRecyclesAndCommits) {
    ASSERT_TRUE(run(u"CREATE TABLE TB_BLOB(DATA BLOB);"));
    agent.maxSizeKB = 200;
    agent.recycleWhenFull = true;
    ASSERT_TRUE(agent.setMaxSize(200));
    testing::internal::CaptureStdout();
    fillUntilFull(agent.connection, "TB_BLOB", "zeroblob(60)");
    const int before = std::stoi(rawScalar(agent.connection, "SELECT count(*) FROM TB_BLOB"));
    ASSERT_GT(before, 1000);
    Query q{Y4String(u"INSERT INTO TB_BLOB VALUES(?);")};
    q.addBlob("newest", 6);
    EXPECT_TRUE(agent.executeDirectBlobQuery(q));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(0, sqlite3_get_autocommit(agent.connection));
    EXPECT_EQ("1001", rawScalar(agent.connection, "SELECT min(rowid) FROM TB_BLOB"));
    EXPECT_EQ("newest",
              rawScalar(agent.connection, "SELECT CAST(DATA AS TEXT) FROM TB_BLOB ORDER BY rowid DESC LIMIT 1"));
}

namespace {

// Every call of the callback form as it came: values null or not, the names and lengths it was given.
class Calls : public DBRowTarget {
public:
    // In the empty-result call, values is null and every byte length is 0, as in "no values: A/0
    // B/0".
    bool onRow(void*, int columnCount, char** values, char** names, int* byteLengths) override {
        std::string call = values == nullptr ? "no values:" : "values:";
        for (int i = 0; i < columnCount; ++i) {
            call += std::string(" ") + names[i] + "/" + std::to_string(byteLengths[i]);
            if (values != nullptr) call += "=" + std::string(values[i] != nullptr ? values[i] : "<null>");
        }
        calls.push_back(call);
        return keepGoing;
    }
    std::vector<std::string> calls;
    bool keepGoing = true;
};

}  // namespace

// With the connection's empty-result-callbacks switch on, a statement without rows calls back once, with the column
// names and no values; a statement with rows calls back for its rows only.
TEST_F(ExecTest, CallbackFormHonoursTheEmptyResultCallbacksSwitch) {
    ASSERT_TRUE(run(u"INSERT INTO T VALUES(1, 'x');"));
    struct Case {
        bool switchOn;
        const char16_t* sql;
        std::vector<std::string> calls;
    } cases[] = {
        {false, u"SELECT A, B FROM T WHERE A = 2;", {}},
        {true, u"SELECT A, B FROM T WHERE A = 2;", {"no values: A/0 B/0"}},
        {true, u"SELECT A, B FROM T;", {"values: A/1=1 B/1=x"}},
        {true, u"SELECT A FROM T WHERE A = 2; SELECT B FROM T;", {"no values: A/0", "values: B/1=x"}},
        {false, u"SELECT A FROM T WHERE A = 2; SELECT B FROM T;", {"values: B/1=x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Y4String(c.sql).toUtf8() + (c.switchOn ? " (on)" : " (off)"));
        ASSERT_TRUE(run(c.switchOn ? u"PRAGMA empty_result_callbacks = ON;" : u"PRAGMA empty_result_callbacks = OFF;"));
        Calls calls;
        CallbackInfo info{nullptr, &calls};
        Query q{Y4String(c.sql)};
        ASSERT_TRUE(agent.executeCallbackQuery(q, &info));
        EXPECT_EQ(calls.calls, c.calls);
    }

    // A stop at the call without rows is an early stop like any other.
    ASSERT_TRUE(run(u"PRAGMA empty_result_callbacks = ON;"));
    ScriptedHandler handler({7});
    agent.errorHandler = &handler;
    Calls stopping;
    stopping.keepGoing = false;
    CallbackInfo info{nullptr, &stopping};
    Query q{Y4String(u"SELECT A FROM T WHERE A = 2;")};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(agent.executeCallbackQuery(q, &info));
    testing::internal::GetCapturedStdout();
    // A stop at the call without rows reaches the handler as SQLITE_ABORT, just as a stop at a row
    // does.
    EXPECT_EQ((std::vector<int32_t>{SQLITE_ABORT}), handler.codes);
    agent.errorHandler = nullptr;
}

// A statement of a blob form that cannot be prepared: a counted retry gives up at once with false, in both forms,
// however the query's own retry flag stands.
TEST_F(ExecTest, BlobFormsGiveUpAPrepareOnACountedRetry) {
    // Should the answer not end the attempt, the fourth one throws instead of the test hanging.
    auto attempt = [](const std::function<bool()>& blobForm) {
        testing::internal::CaptureStdout();
        std::string outcome;
        try {
            outcome = blobForm() ? "true" : "false";
        } catch (const Y4Exception& e) {
            outcome = e.where().toUtf8();
        }
        testing::internal::GetCapturedStdout();
        return outcome;
    };
    // Both values of retryWithoutLimit must give the same result.
    for (bool unlimited : {true, false}) {
        SCOPED_TRACE(unlimited ? "retry without limit" : "limited retries");
        Query one{Y4String(u"INSERT INTO MISSING VALUES(?);")};
        one.retryWithoutLimit = unlimited;
        one.addBlob("a", 1);
        // A call count of 1 proves the agent stopped after the first 7 and never reached the
        // throwing answer.
        ScriptedHandler single({7, 7, 7, 1});
        agent.errorHandler = &single;
        EXPECT_EQ("false", attempt([&] { return agent.executeDirectBlobQuery(one); }));
        EXPECT_EQ(1u, single.calls);

        ScriptedHandler bulkHandler({7, 7, 7, 1});
        agent.errorHandler = &bulkHandler;
        // Two copies of the same request share one text, so they run through one statement.
        QueryList bulk(2, one);
        EXPECT_EQ("false", attempt([&] { return agent.executeDirectBlobBulkQuery(bulk); }));
        EXPECT_EQ(1u, bulkHandler.calls);
        // A prepare failure inside the bulk must not leave a transaction open.
        EXPECT_NE(0, sqlite3_get_autocommit(agent.connection));
    }
    agent.errorHandler = nullptr;
}
