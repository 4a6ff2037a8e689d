// SQLCipher opened at run time: without it a program goes on, its connections fail to open and say why.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Brenlo/SQLiteAgent.h"
#include "Brenlo/SqliteLibrary.h"
#include "tests/Brenlo/BrenloTestSupport.h"

using namespace Zorv;
using brenlo_test::DatabaseTest;

namespace {

constexpr const char* kChild = "VANTU_SQLITE_TEST_CHILD";
constexpr int kCreateFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;

// The library is opened once per process: the case runs again in a process of its own, which has not opened it.
TEST_F(DatabaseTest, WithoutTheLibraryNothingOpensAndTheRestAnswers) {
    if (std::getenv(kChild) == nullptr) {
        const std::string command =
            std::string(kChild) + "=1 /proc/" + std::to_string(::getpid()) +
            "/exe --gtest_filter=DatabaseTest.WithoutTheLibraryNothingOpensAndTheRestAnswers 2>&1";
        FILE* child = ::popen(command.c_str(), "r");
        ASSERT_NE(child, nullptr);
        std::string output;
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, child)) output.append(buffer, n);
        EXPECT_EQ(::pclose(child), 0) << output;
        return;
    }
    {
        SqliteLibrary::ScopedNames names({.sqlcipher = "libvantu-absent.so.0"});
        std::string error;
        EXPECT_EQ(SqliteLibrary::get(error), nullptr);
        EXPECT_NE(error.find("cannot load libvantu-absent.so.0"), std::string::npos) << error;

        sqlite3* db = reinterpret_cast<sqlite3*>(&error);
        EXPECT_EQ(sqlite3_open_v2(hostPath(u"C:\\data\\a.db").c_str(), &db, kCreateFlags, nullptr), SQLITE_CANTOPEN);
        EXPECT_EQ(db, nullptr);
        EXPECT_STREQ(sqlite3_errmsg(db), "the SQLCipher library cannot be loaded");
        EXPECT_EQ(sqlite3_close_v2(db), SQLITE_OK);

        SQLiteAgent agent;
        DBInfo info;
        info.path = u"C:\\data\\a.db";
        info.openFlags = kCreateFlags;
        info.encrypted = true;
        EXPECT_ANY_THROW(agent.open(info));  // as for any file that cannot be opened

        // Name comparisons need no connection.
        EXPECT_EQ(sqlite3_stricmp("Foreign_Keys", "foreign_keys"), 0);
        EXPECT_LT(sqlite3_stricmp("a", "B"), 0);
        EXPECT_GT(sqlite3_stricmp("ab", "A"), 0);
        EXPECT_EQ(sqlite3_strnicmp("CREATE VIRTUAL TABLE t", "create virtual", 14), 0);
        EXPECT_NE(sqlite3_strnicmp("CREATE TABLE t", "create virtual", 14), 0);
        EXPECT_EQ(sqlite3_mprintf("%d", 1), nullptr);
    }
    // The system's library once the name is back.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(hostPath(u"C:\\data\\b.db").c_str(), &db, kCreateFlags, nullptr), SQLITE_OK);
    char* text = sqlite3_mprintf("%d-%q", 7, "it's");
    EXPECT_STREQ(text, "7-it''s");
    sqlite3_free(text);
    EXPECT_EQ(sqlite3_close_v2(db), SQLITE_OK);
}

}  // namespace
