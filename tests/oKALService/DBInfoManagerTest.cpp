/*
 * Tests the catalogue of database files that DBInfoManager builds in initialize. Each of the 45
 * expected files under the profile folder is checked for its table list and its open, size,
 * recycle, encryption and check settings. Further tests cover the singleton pointer, the assert on
 * an unknown path, and the free functions that build paths per owner type. The fixture overrides
 * the module file name so that every derived path is fixed, and resets it afterwards.
 * expectedCatalogue holds the expected rows that the first test walks.
 */
#include <gtest/gtest.h>

#include <set>

#include "Y4Foundation/Y4Assert.h"
#include "oKALService/DBInfoManager.h"
#include "oKALService/ServiceSchema.h"
#include "platform/win/ModuleApi.h"
#include "tests/support/TestHost.h"

using namespace Zorv;

namespace {

const char16_t* const kProgram = u"C:\\Program Files\\oBRI\\Install.exe";
// The expected profile folder is the program's folder plus profile\, with a trailing separator so
// file names can be appended directly.
const char16_t* const kProfile = u"C:\\Program Files\\oBRI\\profile\\";

class CatalogueTest : public vantu::test::HostTest {
protected:
    // Paths come from the module file name, so it is fixed before each test and cleared with an
    // empty string afterwards.
    void SetUp() override { vantu::win::overrideModuleFileName(kProgram); }
    void TearDown() override { vantu::win::overrideModuleFileName(u""); }
};

// Keeps the catalogue order, so a comparison also fails when the tables are reordered.
std::vector<std::string> tableNames(const DBInfo& info) {
    std::vector<std::string> names;
    for (const TableDefinition& t : info.tables) names.push_back(t.tableName().toUtf8());
    return names;
}

// The 40 tables of the full configuration database. Every table list in this file begins with
// TB_TABLE_VERSION.
const std::vector<std::string> kMain = {"TB_TABLE_VERSION",
                                        "TB_USER_INFO",
                                        "TB_USER_GROUP_INFO",
                                        "TB_AUTHORITY",
                                        "TB_ACCESS_RIGHT",
                                        "TB_DEVICE_INFO",
                                        "TB_DEVICE_GROUP_INFO",
                                        "TB_DEVICE_GROUP_MAP",
                                        "TB_SERVICE_INFO",
                                        "TB_TIME_COVERAGE",
                                        "TB_SCHEDULE_INFO",
                                        "TB_MONITORING_SCHEDULE_INFO",
                                        "TB_SCHEDULE_CONDITION",
                                        "TB_SCHEDULE_CONDITION_SOURCE_MAP",
                                        "TB_SCHEDULE_CONDITION_TARGET_MAP",
                                        "TB_SCHEDULE_EVENT_SOURCE_DEVICE",
                                        "TB_SCHEDULE_EVENT_TARGET_DEVICE",
                                        "TB_SCHEDULE_ACTION",
                                        "TB_RECORD_DEVICE_INFO_MAP",
                                        "TB_LAYOUT",
                                        "TB_SEQUENCE",
                                        "TB_STREAMING_DEVICE",
                                        "TB_STREAMING_FIXED_DEVICE",
                                        "TB_ANALYTICS_DEVICE",
                                        "TB_ANALYTICS_OPERATION",
                                        "TB_REC_DEVICE_MAP",
                                        "TB_INSTALLINFO",
                                        "TB_MAP_INFO",
                                        "TB_BACKUP_SCHEDULE",
                                        "TB_FEDERATION_INFO",
                                        "TB_BACKUP_DEVICE_MAP",
                                        "TB_SECONDARY_SERVICE_INFO",
                                        "TB_FAILOVER_SCOPE_INFO",
                                        "TB_RECORDING_INFO",
                                        "TB_VIDEO_WALL_AGENT_INFO",
                                        "TB_VIDEO_WALL_USER_INFO",
                                        "TB_NETWORK_KEYBOARD",
                                        "TB_USER_DEFINED_ALARM_IN",
                                        "TB_EXTRA_SETUP",
                                        "TB_FAILOVER_INFO"};
// The 19 tables of a recording configuration database. It leaves out TB_MONITORING_SCHEDULE_INFO
// and everything after TB_RECORD_DEVICE_INFO_MAP in the full list, and ends with
// TB_AUTO_DELETE_INFO instead.
const std::vector<std::string> kRecording = {"TB_TABLE_VERSION",
                                             "TB_USER_INFO",
                                             "TB_USER_GROUP_INFO",
                                             "TB_AUTHORITY",
                                             "TB_ACCESS_RIGHT",
                                             "TB_DEVICE_INFO",
                                             "TB_DEVICE_GROUP_INFO",
                                             "TB_DEVICE_GROUP_MAP",
                                             "TB_SERVICE_INFO",
                                             "TB_TIME_COVERAGE",
                                             "TB_SCHEDULE_INFO",
                                             "TB_SCHEDULE_CONDITION",
                                             "TB_SCHEDULE_CONDITION_SOURCE_MAP",
                                             "TB_SCHEDULE_CONDITION_TARGET_MAP",
                                             "TB_SCHEDULE_EVENT_SOURCE_DEVICE",
                                             "TB_SCHEDULE_EVENT_TARGET_DEVICE",
                                             "TB_SCHEDULE_ACTION",
                                             "TB_RECORD_DEVICE_INFO_MAP",
                                             "TB_AUTO_DELETE_INFO"};

// The list is taken by value, so the shared constant it starts from stays unchanged.
std::vector<std::string> with(std::vector<std::string> list, const char* more) {
    list.push_back(more);
    return list;
}

// Expected values for one file. cap is compared with maxSizeKB, recycle with recycleWhenFull, and
// check with checkOnOpen.
struct Entry {
    const char16_t* file;
    std::vector<std::string> tables;
    int32_t cap;
    bool recycle, encrypted, check;
};

// 18 fixed rows, plus two logs for each of the 13 prefixes, plus one debug log, makes 45 rows,
// which the test asserts.
std::vector<Entry> expectedCatalogue() {
    const std::vector<std::string> sys = {"TB_TABLE_VERSION", "TB_SYSTEM_LOG"};
    const std::vector<std::string> dbg = {"TB_TABLE_VERSION", "TB_DEBUG_LOG"};
    const std::vector<std::string> ev = {"TB_TABLE_VERSION", "TB_EVENT_LOG"};
    const std::vector<std::string> ack = {"TB_TABLE_VERSION", "TB_ACTION_ACK_LOG"};
    const std::vector<std::string> inst = {"TB_TABLE_VERSION", "TB_INSTALLINFO"};
    std::vector<Entry> e = {
        {u"Korvane_SystemLog.db", sys, 0x40000, true, false, true},
        {u"Korvane_DebugLog.db", dbg, 0x40000, true, false, true},
        {u"Korvane_Configuration.db", kMain, 0x40000, false, true, true},
        {u"Tessik_SystemLog.db", sys, 0x40000, true, true, true},
        {u"Tessik_DebugLog.db", dbg, 0x40000, true, true, true},
        {u"Tessik_EventLog.db", ev, 0x200000, true, true, false},
        {u"Tessik_Configuration.db", kRecording, 0x40000, false, true, false},
        {u"Durnel_ActionAckLog.db", ack, 0x40000, true, true, false},
        {u"Durnel_Failover_ActionAckLog.db", ack, 0x40000, true, true, false},
        {u"Helgrin_Configuration.db",
         {"TB_TABLE_VERSION", "TB_BACKUP_SITE", "TB_INSTALLINFO"},
         0x40000,
         true,
         true,
         false},
        {u"Nuvarre_Configuration.db", kMain, 0x100000, false, true, false},
        {u"TessikFailover_EventLog.db", ev, 0x200000, true, true, false},
        {u"TessikRedundant_EventLog.db", ev, 0x200000, true, true, false},
        {u"TessikFailover_Configuration.db", with(kRecording, "TB_INSTALLINFO"), 0x40000, false, true, false},
        {u"TessikRedundant_Configuration.db", with(kRecording, "TB_INSTALLINFO"), 0x40000, false, true, false},
        {u"Durnel_Failover_Configuration.db", inst, 0x40000, true, true, false},
        {u"DorvikCoordinator_Configuration.db", inst, 0x40000, true, true, false},
        {u"DorvikFailoverCoordinator_Configuration.db", inst, 0x40000, true, true, false},
    };
    // The system and debug logs of owner types 3 to 16 (owner 15 has only its debug log).
    for (const char16_t* prefix : {u"Durnel", u"Orvath", u"Helgrin", u"Nuvarre", u"Zephran", u"BrevinManager",
                                   u"TessikFailover", u"TessikRedundant", u"Kelsap", u"Durnel_Failover", u"Ostrel",
                                   u"DorvikCoordinator", u"DorvikFailoverCoordinator"}) {
        // Entry keeps only a raw pointer, so the built names are held in a static vector that
        // outlives the call.
        static std::vector<std::u16string> names;
        names.push_back(std::u16string(prefix) + u"_SystemLog.db");
        e.push_back({names.back().c_str(), sys, 0x40000, true, true, false});
        names.push_back(std::u16string(prefix) + u"_DebugLog.db");
        e.push_back({names.back().c_str(), dbg, 0x40000, true, true, false});
    }
    e.push_back({u"DorvikAgent_DebugLog.db", dbg, 0x40000, true, true, false});
    return e;
}

}  // namespace

// Constructing the manager makes it the instance. initialize fills the catalogue and creates the
// profile folder.
TEST_F(CatalogueTest, EveryEntryAsTheTableSays) {
    DBInfoManager manager;
    EXPECT_EQ(&manager, DBInfoManager::instance());
    manager.initialize();
    std::vector<Entry> expected = expectedCatalogue();
    ASSERT_EQ(45u, expected.size());
    for (const Entry& e : expected) {
        const Y4String path = Y4String(kProfile) + e.file;
        SCOPED_TRACE(path.toUtf8());
        ASSERT_TRUE(manager.hasDBInfo(path));
        const DBInfo& info = manager.dbInfo(path);
        // Kind 0, these open flags and storage mode 1 are the same for every entry, so they are
        // not columns of Entry.
        EXPECT_EQ(0, info.kind);
        EXPECT_EQ(path, info.path);
        EXPECT_EQ(e.tables, tableNames(info));
        EXPECT_EQ(0x10006, info.openFlags);
        EXPECT_EQ(e.cap, info.maxSizeKB);
        EXPECT_EQ(e.recycle, info.recycleWhenFull);
        EXPECT_EQ(e.encrypted, info.encrypted);
        EXPECT_EQ(1, info.storageMode);
        EXPECT_EQ(e.check, info.checkOnOpen);
    }
    EXPECT_TRUE(host.exists(u"C:\\Program Files\\oBRI\\profile"));
    // Lookup needs the exact full path. A different letter case, a bare file name, another folder
    // or an empty string all miss.
    EXPECT_FALSE(manager.hasDBInfo(Y4String(kProfile) + u"korvane_systemlog.db"));
    EXPECT_FALSE(manager.hasDBInfo(u"Korvane_SystemLog.db"));
    EXPECT_FALSE(manager.hasDBInfo(u"C:\\Other\\profile\\Korvane_SystemLog.db"));
    // Owner type 5 has no event log file in the catalogue, although eventLogDBPath(5) still builds
    // that path.
    EXPECT_FALSE(manager.hasDBInfo(Y4String(kProfile) + u"Helgrin_EventLog.db"));
    EXPECT_FALSE(manager.hasDBInfo(u""));
}

// The manager lives in an inner scope so that its destruction can be seen clearing the singleton.
TEST_F(CatalogueTest, SingletonClearedAndUnknownPathAsserts) {
    {
        DBInfoManager manager;
        manager.initialize();
        Y4AssertHandlerFunction previous = g_y4AssertHandler;
        // The handler has to be a captureless lambda to convert to the handler function pointer,
        // so it writes to a static string.
        static std::string fired;
        g_y4AssertHandler = [](const Y4String& e, const Y4String& m, const Y4String& f, const Y4String& file, int) {
            fired = (e + u"|" + m + u"|" + f + u"|" + file).toUtf8();
        };
        // An unknown path fires the assert and still returns a reference, whose path is empty.
        DBInfo& unknown = manager.dbInfo(u"C:\\nowhere.db");
        // The previous handler is restored before any expectation can fail, so later tests get
        // normal assert behaviour.
        g_y4AssertHandler = previous;
        EXPECT_EQ("false|wrong db file name|Zorv::DBInfoManager::dbInfo|oKALService/DBInfoManager", fired);
        EXPECT_TRUE(unknown.path.isEmpty());
    }
    EXPECT_EQ(nullptr, DBInfoManager::instance());
}

// Owner types outside 1 to 16, here 0 and 17, give empty paths from every helper. Owner 15 has no
// system log and owner 11 no configuration file.
TEST_F(CatalogueTest, PathFunctions) {
    EXPECT_EQ(Y4String(kProfile) + u"Helgrin_EventLog.db", eventLogDBPath(5));
    EXPECT_TRUE(systemLogDBPath(15).isEmpty());
    EXPECT_TRUE(configurationDBPath(11).isEmpty());
    for (int owner : {0, 17}) {
        EXPECT_TRUE(systemLogDBPath(owner).isEmpty());
        EXPECT_TRUE(debugLogDBPath(owner).isEmpty());
        EXPECT_TRUE(eventLogDBPath(owner).isEmpty());
        EXPECT_TRUE(configurationDBPath(owner).isEmpty());
        EXPECT_TRUE(actionAckLogDBPath(owner).isEmpty());
    }
    // moduleFolderPath keeps everything up to and including the last separator of either kind.
    // With no separator, the whole name comes back unchanged.
    struct Case {
        const char16_t* program;
        const char16_t* folder;
    } cases[] = {
        {u"C:\\a\\b/c.exe", u"C:\\a\\b/"},
        {u"C:/a/b\\c.exe", u"C:/a/b\\"},
        {u"plain.exe", u"plain.exe"},
    };
    for (const Case& c : cases) {
        vantu::win::overrideModuleFileName(c.program);
        EXPECT_EQ(Y4String(c.folder), moduleFolderPath());
    }
}
