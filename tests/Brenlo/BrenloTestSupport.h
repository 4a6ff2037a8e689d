#pragma once

// Shared pieces of the database library's tests: a host per test with a data folder, raw SQLCipher access that
// does not go through the library, and an assertion handler that throws instead of ending the program.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Brenlo/SqlCipher.h"
#include "Y4Foundation/Y4Assert.h"
#include "tests/support/TestHost.h"

namespace brenlo_test {

struct AssertFired : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void throwingAssert(const Zorv::Y4String& expression, const Zorv::Y4String& message,
                           const Zorv::Y4String& function, const Zorv::Y4String& file, int line) {
    throw AssertFired(Zorv::Y4String::formatted(u"%@|%@|%@|%@|%d", expression, message, function, file, line).toUtf8());
}

class DatabaseTest : public vantu::test::HostTest {
protected:
    void SetUp() override {
        previousAssert_ = Zorv::g_y4AssertHandler;
        Zorv::g_y4AssertHandler = throwingAssert;
        host.makeFolder(u"C:\\data");
    }
    void TearDown() override { Zorv::g_y4AssertHandler = previousAssert_; }

    std::string hostPath(std::u16string_view p) const { return host.hostPath(p); }

    // Raw connections: plain, or keyed with the suite's layout set by statements on the connection itself.
    sqlite3* rawOpen(std::u16string_view p, bool keyed, const char* key = "io.qamp.velters", bool hmac = false) const {
        sqlite3* db = nullptr;
        EXPECT_EQ(SQLITE_OK,
                  sqlite3_open_v2(hostPath(p).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
        if (keyed) {
            std::string sql = std::string("PRAGMA key='") + key +
                              "'; PRAGMA kdf_iter=4000; PRAGMA cipher_page_size=1024;" +
                              (hmac ? "PRAGMA cipher_use_hmac=ON;" : "PRAGMA cipher_use_hmac=OFF;");
            EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
        }
        return db;
    }
    static int rawExec(sqlite3* db, const std::string& sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // First column of the first row as text; "<error N>" when the select fails.
    static std::string rawScalar(sqlite3* db, const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        if (rc != SQLITE_OK) return "<error " + std::to_string(rc) + ">";
        std::string out;
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            auto t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            out = t != nullptr ? t : "<null>";
        } else if (rc != SQLITE_DONE) {
            out = "<error " + std::to_string(rc) + ">";
        }
        sqlite3_finalize(s);
        return out;
    }
    // Runs sql on the file, plain or keyed, and closes it.
    void makeDb(std::u16string_view p, bool keyed, const std::string& sql) const {
        sqlite3* db = rawOpen(p, keyed);
        EXPECT_EQ(SQLITE_OK, rawExec(db, sql)) << sqlite3_errmsg(db);
        sqlite3_close_v2(db);
    }
    // The form of a file as a raw reader finds it: "plain", "encrypted", "empty", "missing" or "unreadable".
    std::string fileForm(std::u16string_view p) const {
        if (!host.exists(p)) return "missing";
        if (host.readFile(p)->empty()) return "empty";
        sqlite3* db = rawOpen(p, false);
        std::string plain = rawScalar(db, "SELECT count(*) FROM sqlite_master");
        sqlite3_close_v2(db);
        if (plain.rfind("<error", 0) != 0) return "plain";
        db = rawOpen(p, true);
        std::string keyed = rawScalar(db, "SELECT count(*) FROM sqlite_master");
        sqlite3_close_v2(db);
        return keyed.rfind("<error", 0) != 0 ? "encrypted" : "unreadable";
    }
    std::string bytes(std::u16string_view p) const { return host.readFile(p).value_or(std::string()); }

private:
    Zorv::Y4AssertHandlerFunction previousAssert_ = nullptr;
};

// A fixture of tests/data/brenlo.
inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VANTU_SOURCE_DIR) + "/tests/data/brenlo/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace brenlo_test
