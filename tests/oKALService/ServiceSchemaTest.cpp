// Every CREATE text runs through SQLite by the table maintenance of each distinct table list.
#include <gtest/gtest.h>

#include <map>

#include "Brenlo/SQLiteAgent.h"
#include "Brenlo/TableMaker.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4FileUtil.h"
#include "oKALService/DBInfoManager.h"
#include "oKALService/ServiceSchema.h"
#include "platform/win/ModuleApi.h"
#include "tests/support/TestHost.h"

using namespace Zorv;

namespace {

// The module file name is fixed so that profileFolderPath points under C:\oBRI, where the manager
// builds its catalogue.
class SchemaTest : public vantu::test::HostTest {
protected:
    void SetUp() override { vantu::win::overrideModuleFileName(u"C:\\oBRI\\Install.exe"); }
    void TearDown() override { vantu::win::overrideModuleFileName(u""); }

    // Returns the first column of the first row as text. It returns "<error>" when the SQL does
    // not prepare, and an empty string when there is no row or the value is NULL.
    static std::string scalar(sqlite3* db, const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return "<error>";
        std::string out;
        if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0) != nullptr) {
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        }
        sqlite3_finalize(s);
        return out;
    }
};

}  // namespace

TEST_F(SchemaTest, EveryDistinctTableListCreatesItsTablesVersionsAndIndexes) {
    DBInfoManager manager;
    manager.initialize();
    // The expected number of IDX_ indexes per table. A table that is not listed must have none.
    const std::map<std::string, int> indexes = {
        {"TB_EVENT_LOG", 6},   {"TB_DEVICE_GROUP_MAP", 3},  {"TB_SYSTEM_LOG", 2},    {"TB_DEBUG_LOG", 1},
        {"TB_DEVICE_INFO", 1}, {"TB_DEVICE_GROUP_INFO", 1}, {"TB_ACTION_ACK_LOG", 1}};
    // One file per distinct list, one plain and one encrypted.
    std::map<std::string, DBInfo> lists;
    // These nine files between them cover every distinct table list in the catalogue.
    for (const char16_t* name :
         {u"Korvane_SystemLog.db", u"Korvane_DebugLog.db", u"Korvane_Configuration.db", u"Tessik_EventLog.db",
          u"Tessik_Configuration.db", u"TessikFailover_Configuration.db", u"Durnel_ActionAckLog.db",
          u"Helgrin_Configuration.db", u"DorvikCoordinator_Configuration.db"}) {
        DBInfo info = manager.dbInfo(profileFolderPath() + name);
        for (bool encrypted : {false, true}) {
            SCOPED_TRACE(info.path.toUtf8() + (encrypted ? " encrypted" : " plain"));
            // Each copy is written to its own file under C:\work, with an e_ or p_ prefix, so the
            // plain and encrypted passes never share a database. The storage mode follows the
            // encryption, and the open check is turned off.
            DBInfo copy = info;
            copy.path = Y4String(u"C:\\work\\") + (encrypted ? u"e_" : u"p_") + name;
            copy.encrypted = encrypted;
            copy.storageMode = encrypted ? 1 : 0;
            copy.checkOnOpen = false;
            createDirectories(u"C:\\work");
            SQLiteAgent agent;
            TableSqlBuilder builder;
            ASSERT_TRUE(agent.startup(1, copy, &builder, nullptr));
            EXPECT_EQ(encrypted, copy.encrypted);
            // TB_TABLE_VERSION holds one row per table in the list, its own row included.
            EXPECT_EQ(std::to_string(copy.tables.size()),
                      scalar(agent.connection, "SELECT count(*) FROM TB_TABLE_VERSION"));
            for (const TableDefinition& t : copy.tables) {
                const std::string name8 = t.tableName().toUtf8();
                const std::string where = " WHERE TABLE_NAME = '" + name8 + "'";
                const TableVersion& v = t.version;
                // The stored version row must equal the definition's four numbers joined with
                // dots, for example 1.0.0.1.
                EXPECT_EQ(std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.reserve1) +
                              "." + std::to_string(v.reserve2),
                          scalar(agent.connection,
                                 "SELECT MAJOR || '.' || MINOR || '.' || RESERVE1 || '.' || RESERVE2 FROM "
                                 "TB_TABLE_VERSION" +
                                     where));
                // sqlite_master keeps the CREATE text without its closing semicolon, so one is
                // appended before comparing it with createSql.
                EXPECT_EQ(
                    t.createSql.toUtf8(),
                    scalar(agent.connection,
                           "SELECT sql || ';' FROM sqlite_master WHERE type = 'table' AND name = '" + name8 + "'"));
                auto it = indexes.find(name8);
                EXPECT_EQ(std::to_string(it == indexes.end() ? 0 : it->second),
                          scalar(agent.connection,
                                 "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                 "name LIKE 'IDX_%' AND tbl_name = '" +
                                     name8 + "'"))
                    << name8;
            }
            agent.close();
        }
    }
}

// Pins exact fragments of some CREATE texts and minimum versions, so any edit to them fails this
// test. It also pins the schema at 46 tables.
TEST_F(SchemaTest, TrapsStayInTheTexts) {
    EXPECT_NE(Y4String::npos, schemaTable(SchemaTable::kTableVersion).createSql.find(u"DECRIPTION NVARCHAR(256)"));
    EXPECT_NE(Y4String::npos,
              schemaTable(SchemaTable::kStreamingFixedDevice).createSql.find(u"ROOT_DEVICE_KEY NVARCHAR2(128) NULL)"));
    EXPECT_NE(Y4String::npos,
              schemaTable(SchemaTable::kRecDeviceMap).createSql.find(u"PRIMARY KEY(ROOTDEVICE, RECSERVICE)"));
    EXPECT_NE(Y4String::npos, schemaTable(SchemaTable::kDeviceGroupInfo).createSql.find(u",DESC NVARCHAR2(128),"));
    EXPECT_NE(Y4String::npos, schemaTable(SchemaTable::kAutoDeleteInfo).createSql.find(u",USE INT NOT NULL"));
    EXPECT_EQ(TableVersion(1, 0, 0, 0, u""), schemaTable(SchemaTable::kUserGroupInfo).minVersion);
    EXPECT_EQ(TableVersion(1, 0, 0, 1, u""), schemaTable(SchemaTable::kActionAckLog).minVersion);
    EXPECT_EQ(46u, schemaTables().size());
}

TEST_F(SchemaTest, RecDeviceMapMigrationKeepsDistinctRows) {
    createDirectories(u"C:\\work");
    const TableDefinition& wanted = schemaTable(SchemaTable::kRecDeviceMap);
    DBInfo info;
    info.path = u"C:\\work\\rec.db";
    info.openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    info.checkOnOpen = false;
    TableDefinition old = wanted;
    old.version = TableVersion(1, 1, 0, 0, u"");
    old.createSql = u"CREATE TABLE TB_REC_DEVICE_MAP(ROOTDEVICE NVARCHAR2(45),RECSERVICE NVARCHAR2(45),TYPE INT);";
    info.tables = {schemaTable(SchemaTable::kTableVersion), old};
    TableSqlBuilder builder;
    for (bool conflicting : {false, true}) {
        SCOPED_TRACE(conflicting ? "rows differing in TYPE" : "identical rows");
        // Each pass starts from a new file, so rows from the first pass cannot affect the second.
        deleteFile(info.path);
        SQLiteAgent agent;
        // The table list is reset to the old definition because the previous pass switched it to
        // the current one.
        info.tables = {schemaTable(SchemaTable::kTableVersion), old};
        ASSERT_TRUE(agent.startup(1, info, &builder, nullptr));
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(agent.connection,
                                          conflicting ? "INSERT INTO TB_REC_DEVICE_MAP VALUES('r', 's', 1);"
                                                        "INSERT INTO TB_REC_DEVICE_MAP VALUES('r', 's', 2);"
                                                      : "INSERT INTO TB_REC_DEVICE_MAP VALUES('r', 's', 1);"
                                                        "INSERT INTO TB_REC_DEVICE_MAP VALUES('r', 's', 1);",
                                          nullptr, nullptr, nullptr));
        agent.close();
        info.tables = {schemaTable(SchemaTable::kTableVersion), wanted};
        // Whatever startup prints while migrating is captured and thrown away.
        testing::internal::CaptureStdout();
        bool ok = false;
        bool threw = false;
        try {
            ok = agent.startup(1, info, &builder, nullptr);
        } catch (const Y4Exception&) {
            threw = true;
        }
        testing::internal::GetCapturedStdout();
        if (conflicting) {
            EXPECT_TRUE(threw);
            // After the throw, the agent's connection is still usable for queries, and it is
            // closed further down.
            EXPECT_EQ("2", scalar(agent.connection, "SELECT count(*) FROM TB_REC_DEVICE_MAP"));
            EXPECT_EQ("1.1.0.0", scalar(agent.connection,
                                        "SELECT MAJOR || '.' || MINOR || '.' || RESERVE1 || '.' || RESERVE2 FROM "
                                        "TB_TABLE_VERSION WHERE TABLE_NAME = 'TB_REC_DEVICE_MAP'"));
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ("1", scalar(agent.connection, "SELECT count(*) FROM TB_REC_DEVICE_MAP"));
        }
        agent.close();
    }
}
