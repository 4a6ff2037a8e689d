// The upgrade's database version check over a previous folder holding every catalogued database (the encrypted
// ones in the 1.x layout: kdf 4000, 1024-byte pages, no HMAC), against a raw loop that opens each file (keyed
// when encrypted), reads TB_TABLE_VERSION and closes it.
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N and compare the medians.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Brenlo/DatabaseKey.h"
#include "Brenlo/SqlCipher.h"
#include "bench/RunFolder.h"
#include "installer/flow/InstallDlg.h"
#include "oKALService/DBInfoManager.h"
#include "oKALService/ServiceSchema.h"
#include "platform/builder/HostBuilder.h"
#include "platform/host/PathMap.h"
#include "platform/win/ModuleApi.h"

using namespace Zorv;

namespace {

// The previous install folder as a Windows path; the fixture writes the databases below it and the
// check is handed the same path, so the two must agree.
constexpr const char16_t* kPrevious = u"C:\\Old VANTU";

// Nineteen names given one by one, then a SystemLog and a DebugLog name for each of the 13
// prefixes, so 45 names in all. Every name must be known to the database catalogue, or the fixture
// aborts.
std::vector<std::u16string> catalogueNames() {
    std::vector<std::u16string> names = {
        u"Korvane_SystemLog.db",
        u"Korvane_DebugLog.db",
        u"Korvane_Configuration.db",
        u"Tessik_SystemLog.db",
        u"Tessik_DebugLog.db",
        u"Tessik_EventLog.db",
        u"Tessik_Configuration.db",
        u"Durnel_ActionAckLog.db",
        u"Durnel_Failover_ActionAckLog.db",
        u"Helgrin_Configuration.db",
        u"Nuvarre_Configuration.db",
        u"TessikFailover_EventLog.db",
        u"TessikRedundant_EventLog.db",
        u"TessikFailover_Configuration.db",
        u"TessikRedundant_Configuration.db",
        u"Durnel_Failover_Configuration.db",
        u"DorvikCoordinator_Configuration.db",
        u"DorvikFailoverCoordinator_Configuration.db",
        u"DorvikAgent_DebugLog.db",
    };
    for (const char16_t* prefix : {u"Durnel", u"Orvath", u"Helgrin", u"Nuvarre", u"Zephran", u"BrevinManager",
                                   u"TessikFailover", u"TessikRedundant", u"Kelsap", u"Durnel_Failover", u"Ostrel",
                                   u"DorvikCoordinator", u"DorvikFailoverCoordinator"}) {
        names.push_back(std::u16string(prefix) + u"_SystemLog.db");
        names.push_back(std::u16string(prefix) + u"_DebugLog.db");
    }
    return names;
}

std::string hostPath(std::u16string_view windowsPath) {
    std::string path;
    vantu::host::PathMap::toHost(windowsPath, path);
    return path;
}

// The 1.x key settings, used both when the fixture writes the files and when the raw loop reads
// them, so the two sides open the same encrypted layout.
std::string keyPragmas() {
    return "PRAGMA key='" + databaseKey().toUtf8() +
           "'; PRAGMA kdf_iter=4000; PRAGMA cipher_page_size=1024; PRAGMA cipher_use_hmac=OFF;";
}

struct PreviousFile {
    std::string path;
    bool encrypted;
};

// A host whose previous folder holds every catalogued database with its version rows, written raw.
class Fixture {
public:
    static Fixture& get() {
        static Fixture f;
        return f;
    }
    ~Fixture() {
        ::unsetenv("VANTU_HOST");
        vantu::bench::RunFolder::remove(dir_);
    }

private:
    // Members are built in declaration order, so declaring dir_ before dlg makes the host exist
    // and VANTU_HOST set before InstallDlg is constructed. Moving it below dlg would build the
    // dialog with no host.
    std::string dir_ = makeHost();

public:
    InstallDlg dlg;
    std::vector<PreviousFile> files;

private:
    // For each name, the catalogue entry is looked up and a database is written at the previous
    // folder. It holds TB_TABLE_VERSION with one row per catalogued table plus that table's own
    // schema. Any missing entry or failed statement aborts, so a run never measures a partial
    // folder.
    Fixture() {
        // Must come before the hasDBInfo lookups below.
        dlg.dbInfoManager().initialize();
        const std::u16string folder = std::u16string(kPrevious) + u"\\Server\\profile\\";
        std::filesystem::create_directories(hostPath(folder));
        for (const std::u16string& name : catalogueNames()) {
            // The catalogue is keyed by the profile folder's path plus the name, while the file
            // itself goes under the previous folder.
            const Y4String key = profileFolderPath() + Y4String(name);
            if (!dlg.dbInfoManager().hasDBInfo(key)) std::abort();
            const DBInfo& info = dlg.dbInfoManager().dbInfo(key);
            const std::string path = hostPath(folder + name);
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            std::string sql = info.encrypted ? keyPragmas() : std::string();
            sql += schemaTable(SchemaTable::kTableVersion).createSql.toUtf8();
            for (const TableDefinition& t : info.tables) {
                sql += "INSERT INTO TB_TABLE_VERSION VALUES('" + t.tableName().toUtf8() + "', " +
                       std::to_string(t.version.major) + ", " + std::to_string(t.version.minor) + ", " +
                       std::to_string(t.version.reserve1) + ", " + std::to_string(t.version.reserve2) + ", '');";
                // TB_TABLE_VERSION was already created from schemaTable above; creating it again
                // would fail the exec and abort.
                if (t.tableName() != Y4String(u"TB_TABLE_VERSION")) sql += t.createSql.toUtf8() + ";";
            }
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
            sqlite3_close_v2(db);
            files.push_back({path, info.encrypted});
        }
    }
    // The host exists before the dialog is built.
    static std::string makeHost() {
        std::string dir = vantu::bench::RunFolder::get().next("host-");
        vantu::host::HostBuilder::create(dir, vantu::host::HostOptions{});
        ::setenv("VANTU_HOST", dir.c_str(), 1);
        vantu::win::overrideModuleFileName(u"C:\\Setup\\Install.exe");
        return dir;
    }
};

// Each iteration runs the dialog's whole check over all 45 files; a refusal marks the benchmark as
// failed rather than timing a short path.
void BM_VersionCheck(benchmark::State& state) {
    Fixture& f = Fixture::get();
    for (auto _ : state) {
        if (!f.dlg.previousDatabasesCompatible(CString(kPrevious))) state.SkipWithError("refused");
    }
}

// The key string is built once outside the loop. For each file the loop opens it read-only, keys
// it when encrypted, and reads every column of every row as text, so the values are actually
// decoded.
void BM_RawLoop(benchmark::State& state) {
    Fixture& f = Fixture::get();
    const std::string key = keyPragmas();
    for (auto _ : state) {
        int64_t rows = 0;
        for (const PreviousFile& file : f.files) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(file.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            if (file.encrypted) sqlite3_exec(db, key.c_str(), nullptr, nullptr, nullptr);
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, "SELECT * FROM TB_TABLE_VERSION", -1, &s, nullptr);
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(s); ++c) benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                ++rows;
            }
            sqlite3_finalize(s);
            sqlite3_close_v2(db);
        }
        // No row from any file means nothing was read, and the timing would measure only failed
        // opens.
        if (rows == 0) state.SkipWithError("nothing read");
    }
}

// Real time rather than CPU time, since opening and reading files spends time outside the
// process's CPU.
BENCHMARK(BM_VersionCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
