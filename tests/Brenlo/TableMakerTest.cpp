// Table definitions, the version order and the table maintenance over a real database.
#include <gtest/gtest.h>

#include "Brenlo/SQLiteAgent.h"
#include "Brenlo/TableMaker.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4FileUtil.h"
#include "tests/Brenlo/BrenloTestSupport.h"

using namespace Zorv;
using brenlo_test::DatabaseTest;

namespace {

// The same open flags as the execution tests.
constexpr int kCreateFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;

// Each number is narrowed to uint8_t, so values stay in 0 to 255. The description defaults to
// empty.
TableVersion v(int a, int b, int c, int d, const char16_t* description = u"") {
    return TableVersion(static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                        static_cast<uint8_t>(d), description);
}

// The expected SQL texts below name the same columns, including DECRIPTION as spelled here.
const Y4String kVersionTable(
    u"CREATE TABLE TB_TABLE_VERSION(TABLE_NAME TEXT PRIMARY KEY, MAJOR INTEGER, MINOR INTEGER, RESERVE1 INTEGER, "
    u"RESERVE2 INTEGER, DECRIPTION TEXT);");
const Y4String kLogTable(
    u"CREATE TABLE TB_SYSTEM_LOG(KEY INTEGER PRIMARY KEY, LOG_ID INTEGER, TIME INTEGER, GUID1 TEXT, "
    u"GUID2 TEXT, DATA BLOB);");

TableDefinition versionDefinition() {
    return TableDefinition(v(1, 0, 0, 0), kVersionTable, u"", 0, u"", v(1, 0, 0, 0), u"");
}

// The index text "LOG_ID TIME" yields the two indexes IDX_LOG_ID and IDX_TIME. migrate and minimum
// decide whether stored rows are copied on an upgrade.
TableDefinition logDefinition(TableVersion version, int migrate, TableVersion minimum,
                              const Y4String& create = kLogTable) {
    return TableDefinition(version, create, u"LOG_ID TIME", migrate, u"", minimum, u"");
}

}  // namespace

// The table name is read from the CREATE text with quotes removed. In the index text, a space
// separates indexes and a comma joins columns: "EVENT_TYPE,KEY B" gives IDX_EVENT_TYPE_KEY on two
// columns and IDX_B on one.
TEST(TableDefinitionTest, NamesAndTexts) {
    TableDefinition d(v(1, 2, 3, 4, u"it's"), u"CREATE TABLE TB_SEQUENCE(KEY INTEGER, B TEXT);", u"EVENT_TYPE,KEY B", 1,
                      u"", v(1, 0, 0, 0), u"");
    EXPECT_EQ(Y4String(u"TB_SEQUENCE"), d.tableName());
    TableDefinition quoted(v(1, 0, 0, 0), u"CREATE TABLE 'TB_X'(A INT);", u"", 0, u"", v(1, 0, 0, 0), u"");
    EXPECT_EQ(Y4String(u"TB_X"), quoted.tableName());
    EXPECT_EQ(Y4String(u"CREATE INDEX IDX_EVENT_TYPE_KEY ON TB_SEQUENCE (EVENT_TYPE,KEY);"
                       u"CREATE INDEX IDX_B ON TB_SEQUENCE (B);"),
              d.indexSql());
    // Literals are quote-doubled: a description with a quote cannot end the text early.
    EXPECT_EQ(Y4String(u"INSERT INTO TB_TABLE_VERSION VALUES ('TB_SEQUENCE', 1, 2, 3, 4, 'it''s');"),
              d.insertVersionSql());
    EXPECT_EQ(Y4String(u"UPDATE TB_TABLE_VERSION SET MAJOR = 1, MINOR = 2, RESERVE1 = 3, RESERVE2 = 4, "
                       u"DECRIPTION = 'it''s' WHERE TABLE_NAME = 'TB_SEQUENCE';"),
              d.updateVersionSql());
}

// Versions compare as text, so 1.10 sorts before 1.2. Equal numbers with different descriptions
// count as <= but not as ==.
TEST(TableDefinitionTest, VersionOrderIsTextOrder) {
    struct Case {
        TableVersion a, b;
        bool less, lessOrEqual, equal;
    } cases[] = {
        {v(1, 10, 0, 0), v(1, 2, 0, 0), true, true, false},
        {v(1, 0, 0, 10), v(1, 0, 1, 0), true, true, false},
        {v(1, 2, 0, 0), v(1, 10, 0, 0), false, false, false},
        {v(1, 0, 0, 0), v(1, 0, 0, 0), false, true, true},
        {v(1, 0, 0, 0, u"a"), v(1, 0, 0, 0, u"b"), false, true, false},
        {v(1, 0, 0, 0), v(1, 0, 0, 1), true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.less, c.a < c.b);
        EXPECT_EQ(c.lessOrEqual, c.a <= c.b);
        EXPECT_EQ(c.equal, c.a == c.b);
    }
}

TEST(TableDefinitionTest, ParseColumnsQuirks) {
    std::vector<Y4String> columns;
    ASSERT_TRUE(TableMaker::parseColumns(
        u"CREATE TABLE TB_R(ROOTDEVICE TEXT, RECSERVICE TEXT, TYPE INT, PRIMARY KEY(ROOTDEVICE, RECSERVICE));",
        columns));
    // Each comma-separated piece contributes its first word. "PRIMARY KEY(ROOTDEVICE" therefore
    // gives "PRIMARY", and " RECSERVICE))" gives "RECSERVICE)".
    EXPECT_EQ((std::vector<Y4String>{u"ROOTDEVICE", u"RECSERVICE", u"TYPE", u"PRIMARY", u"RECSERVICE)"}), columns);
    std::vector<Y4String> common;
    ASSERT_TRUE(TableMaker::commonColumns(u"CREATE TABLE T(A INT, B INT, C INT);",
                                          u"CREATE TABLE T(C INT, X INT, A INT);", common));
    // Common columns keep the order of the second text.
    EXPECT_EQ((std::vector<Y4String>{u"C", u"A"}), common);
    std::vector<Y4String> none;
    EXPECT_FALSE(TableMaker::parseColumns(u"();", none));
}

TEST(TableDefinitionTest, UpgradeScriptExample) {
    TableSqlBuilder builder;
    TableDefinition stored = logDefinition(v(1, 0, 0, 0), 1, v(1, 0, 0, 0));
    TableDefinition wanted = logDefinition(v(1, 0, 0, 1), 1, v(1, 0, 0, 0));
    std::vector<Y4String> columns;
    ASSERT_TRUE(TableMaker::commonColumns(stored.createSql, wanted.createSql, columns));
    Query script;
    // Only the IDX_ indexes are dropped; the automatic primary-key index goes away with the
    // renamed table.
    ASSERT_TRUE(builder.upgradeScript(stored, wanted, columns,
                                      {u"IDX_LOG_ID", u"IDX_TIME", u"sqlite_autoindex_TB_SYSTEM_LOG_1"}, script));
    script.append(wanted.updateVersionSql());
    // The order is: drop the indexes, rename to temp_table, create the new table and indexes, copy
    // the shared columns, drop temp_table, then update the version row.
    EXPECT_EQ(
        Y4String(u"DROP INDEX \"IDX_LOG_ID\";DROP INDEX \"IDX_TIME\";"
                 u"DROP TABLE IF EXISTS temp_table;ALTER TABLE TB_SYSTEM_LOG RENAME TO temp_table;") +
            kLogTable +
            Y4String(u"CREATE INDEX IDX_LOG_ID ON TB_SYSTEM_LOG (LOG_ID);CREATE INDEX IDX_TIME ON TB_SYSTEM_LOG (TIME);"
                     u"INSERT INTO TB_SYSTEM_LOG (KEY,LOG_ID,TIME,GUID1,GUID2,DATA) SELECT "
                     u"KEY,LOG_ID,TIME,GUID1,GUID2,DATA FROM temp_table;DROP TABLE temp_table;"
                     u"UPDATE TB_TABLE_VERSION SET MAJOR = 1, MINOR = 0, RESERVE1 = 0, RESERVE2 = 1, "
                     u"DECRIPTION = '' WHERE TABLE_NAME = 'TB_SYSTEM_LOG';"),
        script.text);
    // Another builder code gives no text.
    TableSqlBuilder other(1);
    Query none;
    EXPECT_TRUE(other.upgradeScript(stored, wanted, columns, {}, none));
    EXPECT_FALSE(other.countQuery(none));
    EXPECT_TRUE(none.text.isEmpty());
}

namespace {

class MakerTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        info.path = u"C:\\data\\m.db";
        info.openFlags = kCreateFlags;
        info.checkOnOpen = false;
        // 0x40000 KB is 262144 KB, which is 256 MB.
        info.maxSizeKB = 0x40000;
    }
    void TearDown() override {
        agent.close();
        DatabaseTest::TearDown();
    }
    // Each start reopens the database through startup with owner id 3, so table maintenance runs
    // again.
    bool start() {
        agent.close();
        return agent.startup(3, info, &builder, nullptr);
    }
    std::string scalar(const std::string& sql) { return rawScalar(agent.connection, sql); }
    void exec(const std::string& sql) { ASSERT_EQ(SQLITE_OK, rawExec(agent.connection, sql)) << sql; }

    DBInfo info;
    SQLiteAgent agent;
    TableSqlBuilder builder;
};

}  // namespace

TEST_F(MakerTest, EmptyDatabaseGetsEveryTableWithItsVersionRow) {
    info.tables = {versionDefinition(), logDefinition(v(1, 0, 0, 0, u"first"), 1, v(1, 0, 0, 0))};
    ASSERT_TRUE(start());
    EXPECT_EQ(3, agent.ownerId);
    EXPECT_EQ("2", scalar("SELECT count(*) FROM TB_TABLE_VERSION"));
    EXPECT_EQ("first", scalar("SELECT DECRIPTION FROM TB_TABLE_VERSION WHERE TABLE_NAME = 'TB_SYSTEM_LOG'"));
    // The two IDX_ indexes come from the log definition's index text.
    EXPECT_EQ("2", scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'IDX_%'"));
    // A second start changes nothing.
    ASSERT_TRUE(start());
    EXPECT_EQ("2", scalar("SELECT count(*) FROM TB_TABLE_VERSION"));
}

// Each case starts from a stored TB_SYSTEM_LOG 1.0.0.0 with two rows (or as said) and wants another definition.
TEST_F(MakerTest, UpgradeTable) {
    const Y4String wider(
        u"CREATE TABLE TB_SYSTEM_LOG(KEY INTEGER PRIMARY KEY, LOG_ID INTEGER, TIME INTEGER, GUID1 TEXT, GUID2 TEXT, "
        u"DATA BLOB, EXTRA TEXT);");
    // From the expectations: a stored version below the wanted minimum, or a migrate flag of 0,
    // recreates the table empty. Otherwise the rows are copied, even when stored 1.10 is wanted as
    // 1.2.
    struct Case {
        const char* name;
        TableVersion stored;
        TableDefinition wanted;
        const char* rows;     // rows after the start
        const char* version;  // MAJOR.MINOR.RESERVE1.RESERVE2 after the start
    } cases[] = {
        {"migrate", v(1, 0, 0, 0), logDefinition(v(1, 0, 0, 1), 1, v(1, 0, 0, 0)), "2", "1.0.0.1"},
        {"migrate into wider", v(1, 0, 0, 0), logDefinition(v(1, 1, 0, 0), 1, v(1, 0, 0, 0), wider), "2", "1.1.0.0"},
        {"below minimum", v(1, 0, 0, 0), logDefinition(v(1, 2, 0, 0), 1, v(1, 1, 0, 0)), "0", "1.2.0.0"},
        {"no flag", v(1, 0, 0, 0), logDefinition(v(1, 0, 0, 1), 0, v(1, 0, 0, 0)), "0", "1.0.0.1"},
        {"1.10 is older than 1.2", v(1, 10, 0, 0), logDefinition(v(1, 2, 0, 0), 1, v(1, 0, 0, 0)), "2", "1.2.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agent.close();
        // The file is deleted so that each case starts from an empty database, and a delete that
        // fails because the file is already gone is accepted.
        ASSERT_TRUE(Zorv::deleteFile(info.path) || !host.exists(u"C:\\data\\m.db"));
        info.tables = {versionDefinition(), logDefinition(c.stored, 1, v(1, 0, 0, 0))};
        ASSERT_TRUE(start());
        exec(
            "INSERT INTO TB_SYSTEM_LOG(LOG_ID, TIME) VALUES(1, 10); INSERT INTO TB_SYSTEM_LOG(LOG_ID, TIME) VALUES(2, "
            "20);");
        info.tables = {versionDefinition(), c.wanted};
        ASSERT_TRUE(start());
        EXPECT_EQ(c.rows, scalar("SELECT count(*) FROM TB_SYSTEM_LOG"));
        EXPECT_EQ(c.version, scalar("SELECT MAJOR || '.' || MINOR || '.' || RESERVE1 || '.' || RESERVE2 FROM "
                                    "TB_TABLE_VERSION WHERE TABLE_NAME = 'TB_SYSTEM_LOG'"));
        EXPECT_EQ("2", scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'TB_SYSTEM_LOG' "
                              "AND name LIKE 'IDX_%'"));
        // Every path, whether it copied or dropped the rows, must leave two IDX_ indexes and no
        // temp_table.
        EXPECT_EQ("0", scalar("SELECT count(*) FROM sqlite_master WHERE name = 'temp_table'"));
    }
}

// A version row whose table is missing makes startup create the table and insert a second version
// row, rather than update the stray one.
TEST_F(MakerTest, VersionRowWithoutItsTableCreatesTheTableAndASecondRow) {
    info.tables = {versionDefinition()};
    ASSERT_TRUE(start());
    // The version table's TABLE_NAME is its primary key here, so use a table without one for the stray row.
    exec(
        "DROP TABLE TB_TABLE_VERSION; CREATE TABLE TB_TABLE_VERSION(TABLE_NAME TEXT, MAJOR INTEGER, MINOR INTEGER, "
        "RESERVE1 INTEGER, RESERVE2 INTEGER, DECRIPTION TEXT);"
        "INSERT INTO TB_TABLE_VERSION VALUES('TB_SYSTEM_LOG', 1, 0, 0, 0, '');");
    info.tables = {logDefinition(v(1, 0, 0, 0), 1, v(1, 0, 0, 0))};
    ASSERT_TRUE(start());
    EXPECT_EQ("2", scalar("SELECT count(*) FROM TB_TABLE_VERSION WHERE TABLE_NAME = 'TB_SYSTEM_LOG'"));
    EXPECT_EQ("0", scalar("SELECT count(*) FROM TB_SYSTEM_LOG"));
}

TEST_F(MakerTest, AssertionsOfStartupAndNewerStoredVersion) {
    info.tables = {versionDefinition(), logDefinition(v(1, 0, 0, 0, u"a"), 1, v(1, 0, 0, 0))};
    ASSERT_TRUE(start());
    // Same numbers, another description: neither older nor equal.
    info.tables = {versionDefinition(), logDefinition(v(1, 0, 0, 0, u"b"), 1, v(1, 0, 0, 0))};
    try {
        start();
        ADD_FAILURE() << "no assertion";
    } catch (const brenlo_test::AssertFired& e) {
        EXPECT_STREQ("false||Zorv::TableMaker::checkTableVersion|Brenlo/TableMaker|203", e.what());
    }
    // A table maintenance that cannot run (no builder) stops the program.
    agent.close();
    try {
        agent.startup(3, info, nullptr, nullptr);
        ADD_FAILURE() << "no assertion";
    } catch (const brenlo_test::AssertFired& e) {
        EXPECT_STREQ("false||Zorv::DBAgent::startup|Brenlo/DBAgent|40", e.what());
    }
}

// A stored MAJOR of 0 makes startup create the table again, which fails because it exists. The
// version table keeps its two rows and no transaction stays open.
TEST_F(MakerTest, MajorZeroCountsAsAbsentAndTheFailedCreateIsRolledBack) {
    info.tables = {versionDefinition(), logDefinition(v(1, 0, 0, 0), 1, v(1, 0, 0, 0))};
    ASSERT_TRUE(start());
    exec("UPDATE TB_TABLE_VERSION SET MAJOR = 0 WHERE TABLE_NAME = 'TB_SYSTEM_LOG'");
    testing::internal::CaptureStdout();
    try {
        start();
        ADD_FAILURE() << "no exception";
    } catch (const Y4Exception& e) {
        EXPECT_EQ(Y4String(u"SQLITE ERROR"), e.where());
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ("2", scalar("SELECT count(*) FROM TB_TABLE_VERSION"));
    EXPECT_NE(0, sqlite3_get_autocommit(agent.connection));
}

TEST_F(MakerTest, FailedMigrationKeepsTheStoredTableAndItsRows) {
    info.tables = {versionDefinition(), logDefinition(v(1, 0, 0, 0), 1, v(1, 0, 0, 0))};
    ASSERT_TRUE(start());
    exec("INSERT INTO TB_SYSTEM_LOG(LOG_ID, TIME) VALUES(1, 10);");
    TableDefinition broken = logDefinition(v(1, 0, 0, 1), 1, v(1, 0, 0, 0));
    // The migration select is not valid SQL, so the copy step fails.
    broken.migrationSelect = u"(NOPE) SELECT NOPE FROM %@;";
    info.tables = {versionDefinition(), broken};
    // Running the start twice shows that a failed migration leaves the same state each time: the
    // one row, no temp_table and RESERVE2 still at 0.
    for (int run = 0; run < 2; ++run) {
        testing::internal::CaptureStdout();
        EXPECT_THROW(start(), Y4Exception);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ("1", scalar("SELECT count(*) FROM TB_SYSTEM_LOG"));
        EXPECT_EQ("0", scalar("SELECT count(*) FROM sqlite_master WHERE name = 'temp_table'"));
        EXPECT_EQ("0", scalar("SELECT RESERVE2 FROM TB_TABLE_VERSION WHERE TABLE_NAME = 'TB_SYSTEM_LOG'"));
    }
}
