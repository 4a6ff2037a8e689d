// The database library against its reference points on the same files: dump and restore of a ~50 MB encrypted
// log database against the sqlcipher shell run as a child, and the bulk blob insert against one prepared
// statement bound, stepped and reset in one transaction on a raw connection.
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N and compare the medians.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Brenlo/DatabaseKey.h"
#include "Brenlo/SQLiteAgent.h"
#include "Brenlo/SqlCipher.h"
#include "bench/RunFolder.h"
#include "platform/builder/HostBuilder.h"
#include "platform/host/PathMap.h"

using namespace Zorv;

namespace {

// Windows-style paths that hostPath maps into the host folder; the fixture builds kSource, and
// kDump is written once by the library's dump.
constexpr const char16_t* kSource = u"C:\\bench\\log.db";
constexpr const char16_t* kDump = u"C:\\bench\\log.sql";
constexpr int kLogRows = 40000;
constexpr int kBulkRows = 50000;
// The bulk benches insert 50,000 blobs of 1024 bytes each, about 51 MB of blob data per run.
constexpr int kBlobSize = 1024;

std::string hostPath(std::u16string_view windowsPath) {
    std::string path;
    vantu::host::PathMap::toHost(windowsPath, path);
    return path;
}

// Every raw connection and shell script sends this first, so the files they make or read share one
// key and one set of cipher settings; the trailing newline lets it head a shell script.
std::string keyPragmas() {
    return "PRAGMA key='" + databaseKey().toUtf8() +
           "'; PRAGMA kdf_iter=4000; PRAGMA cipher_page_size=1024; PRAGMA cipher_use_hmac=OFF;\n";
}

// OK, DONE and ROW pass; any other code prints the message and aborts, so a failed run is never
// timed.
void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

sqlite3* rawOpen(const std::string& path, bool encrypted) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db);
    if (encrypted) check(sqlite3_exec(db, keyPragmas().c_str(), nullptr, nullptr, nullptr), db);
    return db;
}

// Each byte depends on the row and its position, so rows differ; for example, i = 1 gives 31, 38,
// 45 and onward.
std::vector<char> blobBytes(int i) {
    std::vector<char> b(kBlobSize);
    for (int k = 0; k < kBlobSize; ++k) b[static_cast<size_t>(k)] = static_cast<char>((i * 31 + k * 7) & 0xff);
    return b;
}

// One host for the process with the encrypted log database and its library dump.
class Fixture {
public:
    // Made on first use and kept for the process, so the costly setup runs once, before the timing
    // loop of whichever bench calls it first.
    static Fixture& get() {
        static Fixture f;
        return f;
    }
    // Runs at process exit: unsets VANTU_HOST and deletes the host folder with every file the
    // benches wrote.
    ~Fixture() {
        ::unsetenv("VANTU_HOST");
        vantu::bench::RunFolder::remove(dir_);
    }

private:
    Fixture() {
        dir_ = vantu::bench::RunFolder::get().next("host-");
        vantu::host::HostBuilder::create(dir_, vantu::host::HostOptions{});
        ::setenv("VANTU_HOST", dir_.c_str(), 1);
        std::filesystem::create_directories(std::filesystem::path(hostPath(kSource)).parent_path());
        sqlite3* db = rawOpen(hostPath(kSource), true);
        // BEGIN is sent here together with the schema, so all 40,000 inserts are committed once,
        // at the COMMIT below.
        check(sqlite3_exec(db,
                           "CREATE TABLE TB_LOG(ID INTEGER PRIMARY KEY AUTOINCREMENT, TIME INTEGER, TYPE INTEGER, "
                           "MESSAGE TEXT, OBJECT BLOB, NOTE TEXT);"
                           "CREATE INDEX IDX_LOG_TIME ON TB_LOG (TIME); BEGIN;",
                           nullptr, nullptr, nullptr),
              db);
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO TB_LOG(TIME, TYPE, MESSAGE, OBJECT, NOTE) VALUES(?,?,?,?,?)", -1, &s,
                                 nullptr),
              db);
        for (int i = 0; i < kLogRows; ++i) {
            // Messages mix single quotes, double quotes and an apostrophe, so a dump has to quote
            // text correctly to restore it.
            const std::string message = "Camera " + std::to_string(i % 97) + " 'lobby' said \"motion\" at it's " +
                                        std::to_string(i) + "; value=" + std::to_string(i * 13);
            const std::vector<char> blob = blobBytes(i);
            sqlite3_bind_int64(s, 1, 1700000000 + i);
            sqlite3_bind_int(s, 2, i % 7);
            // TRANSIENT because message and blob are destroyed at the end of each pass; the
            // literal note below outlives the statement, so STATIC is enough.
            sqlite3_bind_text(s, 3, message.c_str(), -1, SQLITE_TRANSIENT);
            // Every tenth row (i = 9, 19, …) has a null blob, and every even row a null note.
            if (i % 10 == 9) {
                sqlite3_bind_null(s, 4);
            } else {
                sqlite3_bind_blob(s, 4, blob.data(), kBlobSize, SQLITE_TRANSIENT);
            }
            if (i % 2 == 0) {
                sqlite3_bind_null(s, 5);
            } else {
                sqlite3_bind_text(s, 5, "note with ''two'' quotes", -1, SQLITE_STATIC);
            }
            check(sqlite3_step(s), db);
            // Reset readies the statement for the next row; all five parameters are bound again
            // each time.
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
        sqlite3_close_v2(db);
        // The library's dump of the source is what both restore benches read; setup aborts if it
        // fails, since they depend on it.
        SQLiteAgent agent;
        openSource(agent);
        if (!agent.dump(kDump)) std::abort();
        agent.close();
    }

public:
    static void openSource(SQLiteAgent& agent) {
        DBInfo info;
        info.path = kSource;
        info.openFlags = SQLITE_OPEN_READWRITE;
        info.encrypted = true;
        info.storageMode = 0;
        info.checkOnOpen = false;
        if (!agent.open(info)) std::abort();
    }

private:
    std::string dir_;
};

// Runs the sqlcipher shell on a database file with a script given on its standard input.
bool shell(const std::string& database, const std::string& script) {
    // The database path is single-quoted for the shell and the output is thrown away; success
    // means the shell exited with status 0.
    const std::string command = "sqlcipher -batch '" + database + "' >/dev/null";
    FILE* in = ::popen(command.c_str(), "w");
    if (in == nullptr) return false;
    std::fwrite(script.data(), 1, script.size(), in);
    return ::pclose(in) == 0;
}

void BM_DumpShell(benchmark::State& state) {
    Fixture::get();
    const std::string out = hostPath(u"C:\\bench\\shell.sql");
    for (auto _ : state) {
        // The script gives the key, sends output to a file and dumps; deleting the file is kept
        // out of the timing.
        if (!shell(hostPath(kSource), keyPragmas() + ".output " + out + "\n.dump\n")) state.SkipWithError("shell");
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
    }
}

void BM_DumpLibrary(benchmark::State& state) {
    Fixture::get();
    for (auto _ : state) {
        // A new agent opens the source in each iteration, so opening and keying are timed, just as
        // the shell has to do them.
        SQLiteAgent agent;
        Fixture::openSource(agent);
        if (!agent.dump(u"C:\\bench\\agent.sql")) state.SkipWithError("dump");
        agent.close();
        state.PauseTiming();
        std::filesystem::remove(hostPath(u"C:\\bench\\agent.sql"));
        state.ResumeTiming();
    }
}

// Both restores read the library's dump into a new plain file (restore makes plain files).
void BM_RestoreShell(benchmark::State& state) {
    Fixture::get();
    const std::string target = hostPath(u"C:\\bench\\shell.db");
    for (auto _ : state) {
        if (!shell(target, ".read " + hostPath(kDump) + "\n")) state.SkipWithError("shell");
        state.PauseTiming();
        std::filesystem::remove(target);
        state.ResumeTiming();
    }
}

void BM_RestoreLibrary(benchmark::State& state) {
    Fixture::get();
    for (auto _ : state) {
        SQLiteAgent agent;
        if (!agent.restore(kDump, u"C:\\bench\\agent.db")) state.SkipWithError("restore");
        state.PauseTiming();
        std::filesystem::remove(hostPath(u"C:\\bench\\agent.db"));
        state.ResumeTiming();
    }
}

constexpr const char* kBlobTable = "CREATE TABLE TB_BLOB(ID INTEGER PRIMARY KEY, OBJECT BLOB);";

// A fresh database of the given form with the blob table; the statement's blobs made outside the timing.
std::string freshBlobDb(bool encrypted, const char16_t* name) {
    const std::string path = hostPath(name);
    // Any file left by the last iteration is deleted first, so each run starts from an empty
    // table.
    std::filesystem::remove(path);
    sqlite3* db = rawOpen(path, encrypted);
    check(sqlite3_exec(db, kBlobTable, nullptr, nullptr, nullptr), db);
    sqlite3_close_v2(db);
    return path;
}

void BM_BulkBlobRaw(benchmark::State& state) {
    Fixture::get();
    // The argument selects the form: 1 encrypted, 0 plain, registered as Arg(1) and Arg(0).
    const bool encrypted = state.range(0) != 0;
    const std::vector<char> blob = blobBytes(1);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshBlobDb(encrypted, u"C:\\bench\\raw.db");
        state.ResumeTiming();
        sqlite3* db = rawOpen(path, encrypted);
        sqlite3_stmt* s = nullptr;
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        check(sqlite3_prepare_v2(db, "INSERT INTO TB_BLOB(OBJECT) VALUES(?);", -1, &s, nullptr), db);
        for (int i = 0; i < kBulkRows; ++i) {
            sqlite3_bind_blob(s, 1, blob.data(), kBlobSize, SQLITE_TRANSIENT);
            check(sqlite3_step(s), db);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_close_v2(db);
    }
}

void BM_BulkBlobLibrary(benchmark::State& state) {
    Fixture::get();
    const bool encrypted = state.range(0) != 0;
    const std::vector<char> blob = blobBytes(1);
    for (auto _ : state) {
        state.PauseTiming();
        freshBlobDb(encrypted, u"C:\\bench\\bulk.db");
        // All 50,000 queries and their blob copies are built while timing is paused; only opening,
        // the bulk insert and closing are timed.
        QueryList queries(kBulkRows, Query{Y4String(u"INSERT INTO TB_BLOB(OBJECT) VALUES(?);")});
        for (Query& q : queries) q.addBlob(blob.data(), kBlobSize);
        state.ResumeTiming();
        SQLiteAgent agent;
        DBInfo info;
        info.path = u"C:\\bench\\bulk.db";
        info.openFlags = SQLITE_OPEN_READWRITE;
        info.encrypted = encrypted;
        info.storageMode = 0;
        info.checkOnOpen = false;
        // 0x200000 KB is 2,097,152 KB, 2 GiB.
        info.maxSizeKB = 0x200000;
        if (!agent.open(info) || !agent.executeDirectBlobBulkQuery(queries)) state.SkipWithError("bulk");
        agent.close();
        state.PauseTiming();
        queries.clear();
        state.ResumeTiming();
    }
}

// One real-time iteration per run; repetitions and interleaving are chosen on the command line.
BENCHMARK(BM_DumpShell)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DumpLibrary)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RestoreShell)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RestoreLibrary)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BulkBlobRaw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BulkBlobLibrary)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
