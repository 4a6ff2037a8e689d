/*
 * Loads the SQLCipher shared library on first use and defines the sqlite3_* entry points the
 * programs call, each forwarding through a table of function pointers. openLibrary opens the
 * library by name and binds each listed function, and the table is discarded if any binding fails.
 * SqliteLibrary::get hands openLibrary to the shared table store, and open reuses a current table
 * before asking get. When no table is available, each entry point clears its output parameters and
 * returns a fixed code, so callers see failed opens rather than crashes.
 */
#include "Brenlo/SqliteLibrary.h"

#include <cstdarg>
#include <memory>

namespace Zorv {
namespace {

using Tables = vantu::base::SharedLibraryTables<SqliteLibrary, SqliteLibrary::Names>;

// Returned by sqlite3_errmsg and sqlite3_errstr without a library; it points to a string literal
// and must not be freed.
constexpr const char* kNotLoaded = "the SQLCipher library cannot be loaded";

// error is filled in by the open or bind helper that fails; the unique_ptr frees a partly bound
// table on the early return.
std::unique_ptr<const SqliteLibrary> openLibrary(const SqliteLibrary::Names& names, std::string& error) {
    void* const sqlcipher = vantu::base::openSharedLibrary(names.sqlcipher, error);
    if (!sqlcipher) return nullptr;
    auto t = std::make_unique<SqliteLibrary>();
// The name is stringized after the "sqlite3_" prefix: VANTU_BIND(open_v2) looks up
// "sqlite3_open_v2" and stores it in t->open_v2.
#define VANTU_BIND(function) \
    vantu::base::bindSharedLibraryFunction(sqlcipher, names.sqlcipher, "sqlite3_" #function, t->function, error)
    // The && chain stops at the first missing symbol, so error names that function and no later
    // lookup runs.
    const bool bound =
        VANTU_BIND(open_v2) && VANTU_BIND(close_v2) && VANTU_BIND(key) && VANTU_BIND(exec) && VANTU_BIND(get_table) &&
        VANTU_BIND(free_table) && VANTU_BIND(prepare) && VANTU_BIND(prepare_v2) && VANTU_BIND(step) &&
        VANTU_BIND(reset) && VANTU_BIND(finalize) && VANTU_BIND(bind_text) && VANTU_BIND(bind_blob) &&
        VANTU_BIND(bind_int) && VANTU_BIND(bind_int64) && VANTU_BIND(bind_null) && VANTU_BIND(column_count) &&
        VANTU_BIND(column_name) && VANTU_BIND(column_type) && VANTU_BIND(column_int) && VANTU_BIND(column_int64) &&
        VANTU_BIND(column_double) && VANTU_BIND(column_text) && VANTU_BIND(column_blob) && VANTU_BIND(column_bytes) &&
        VANTU_BIND(errcode) && VANTU_BIND(errmsg) && VANTU_BIND(errstr) && VANTU_BIND(get_autocommit) &&
        VANTU_BIND(busy_timeout) && VANTU_BIND(progress_handler) && VANTU_BIND(limit) && VANTU_BIND(set_authorizer) &&
        VANTU_BIND(interrupt) && VANTU_BIND(db_mutex) && VANTU_BIND(mutex_enter) && VANTU_BIND(mutex_leave) &&
        VANTU_BIND(malloc) && VANTU_BIND(free) && VANTU_BIND(vmprintf) && VANTU_BIND(complete) && VANTU_BIND(stricmp) &&
        VANTU_BIND(strnicmp);
#undef VANTU_BIND
    if (!bound) return nullptr;
    return t;
}

// Every forwarder calls this, so each sqlite3_* call may be the one that opens the library.
const SqliteLibrary* lib() { return SqliteLibrary::open(); }

// Only A to Z are folded; every other byte, including those above 127, is compared unchanged.
int lowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// SQLite's own comparison (ASCII letters folded), for callers that compare names before any connection exists.
int compareFolded(const char* a, const char* b, long long n) {
    // Null sorts before any string, and two nulls are equal.
    if (a == nullptr) return b == nullptr ? 0 : -1;
    if (b == nullptr) return 1;
    // A negative n never counts down to zero, so -1 means compare until a difference or the end of
    // the string. Example: "ab" against "AB" with n = -1 gives differences 0 and 0, then both
    // reach '\0' and the result is 0.
    for (; n != 0; ++a, ++b, --n) {
        const int d = lowerAscii(static_cast<unsigned char>(*a)) - lowerAscii(static_cast<unsigned char>(*b));
        // When d is 0 and a has ended, b has ended too, so the strings are equal up to that point.
        if (d != 0 || *a == '\0') return d;
    }
    return 0;
}

}  // namespace

const SqliteLibrary* SqliteLibrary::get(std::string& error) { return Tables::get(error, openLibrary); }

// The current table is checked first so later calls skip get; the error text is dropped because
// callers only test for null.
const SqliteLibrary* SqliteLibrary::open() {
    if (const SqliteLibrary* t = Tables::current()) return t;
    std::string error;
    return get(error);
}

}  // namespace Zorv

using Zorv::lib;

// The library's entry points, each forwarded to the opened library; without one, the answer of a request on nothing.

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs) {
    // Matches openDatabase's contract: a null handle with SQLITE_CANTOPEN.
    if (auto* l = lib()) return l->open_v2(filename, db, flags, vfs);
    if (db != nullptr) *db = nullptr;
    return SQLITE_CANTOPEN;
}
int sqlite3_close_v2(sqlite3* db) {
    if (auto* l = lib()) return l->close_v2(db);
    // Without the library no connection can exist, so closing one succeeds.
    return SQLITE_OK;
}
int sqlite3_key(sqlite3* db, const void* key, int size) {
    if (auto* l = lib()) return l->key(db, key, size);
    return SQLITE_MISUSE;
}
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* context,
                 char** error) {
    if (auto* l = lib()) return l->exec(db, sql, callback, context, error);
    // Cleared so a caller that passes the message to sqlite3_free frees nothing.
    if (error != nullptr) *error = nullptr;
    return SQLITE_MISUSE;
}
int sqlite3_get_table(sqlite3* db, const char* sql, char*** result, int* rows, int* columns, char** error) {
    if (auto* l = lib()) return l->get_table(db, sql, result, rows, columns, error);
    // Every output is cleared, so callers see an empty result they can pass to sqlite3_free_table,
    // which does nothing without the library.
    if (result != nullptr) *result = nullptr;
    if (rows != nullptr) *rows = 0;
    if (columns != nullptr) *columns = 0;
    if (error != nullptr) *error = nullptr;
    return SQLITE_MISUSE;
}
void sqlite3_free_table(char** result) {
    if (auto* l = lib()) l->free_table(result);
}
int sqlite3_prepare(sqlite3* db, const char* sql, int size, sqlite3_stmt** statement, const char** tail) {
    if (auto* l = lib()) return l->prepare(db, sql, size, statement, tail);
    if (statement != nullptr) *statement = nullptr;
    return SQLITE_MISUSE;
}
int sqlite3_prepare_v2(sqlite3* db, const char* sql, int size, sqlite3_stmt** statement, const char** tail) {
    if (auto* l = lib()) return l->prepare_v2(db, sql, size, statement, tail);
    if (statement != nullptr) *statement = nullptr;
    return SQLITE_MISUSE;
}
int sqlite3_step(sqlite3_stmt* statement) {
    if (auto* l = lib()) return l->step(statement);
    return SQLITE_MISUSE;
}
int sqlite3_reset(sqlite3_stmt* statement) {
    if (auto* l = lib()) return l->reset(statement);
    // Without the library no statement can exist, so reset and finalize report success.
    return SQLITE_OK;
}
int sqlite3_finalize(sqlite3_stmt* statement) {
    if (auto* l = lib()) return l->finalize(statement);
    return SQLITE_OK;
}
int sqlite3_bind_text(sqlite3_stmt* statement, int i, const char* text, int size, void (*destructor)(void*)) {
    if (auto* l = lib()) return l->bind_text(statement, i, text, size, destructor);
    return SQLITE_MISUSE;
}
int sqlite3_bind_blob(sqlite3_stmt* statement, int i, const void* data, int size, void (*destructor)(void*)) {
    if (auto* l = lib()) return l->bind_blob(statement, i, data, size, destructor);
    return SQLITE_MISUSE;
}
int sqlite3_bind_int(sqlite3_stmt* statement, int i, int value) {
    if (auto* l = lib()) return l->bind_int(statement, i, value);
    return SQLITE_MISUSE;
}
int sqlite3_bind_int64(sqlite3_stmt* statement, int i, sqlite3_int64 value) {
    if (auto* l = lib()) return l->bind_int64(statement, i, value);
    return SQLITE_MISUSE;
}
int sqlite3_bind_null(sqlite3_stmt* statement, int i) {
    if (auto* l = lib()) return l->bind_null(statement, i);
    return SQLITE_MISUSE;
}
int sqlite3_column_count(sqlite3_stmt* statement) {
    if (auto* l = lib()) return l->column_count(statement);
    return 0;
}
const char* sqlite3_column_name(sqlite3_stmt* statement, int i) {
    if (auto* l = lib()) return l->column_name(statement, i);
    return nullptr;
}
int sqlite3_column_type(sqlite3_stmt* statement, int i) {
    if (auto* l = lib()) return l->column_type(statement, i);
    // Reports each column as NULL, consistent with the zero and null answers of the other column
    // readers.
    return SQLITE_NULL;
}
int sqlite3_column_int(sqlite3_stmt* statement, int i) {
    if (auto* l = lib()) return l->column_int(statement, i);
    return 0;
}
sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* statement, int i) {
    if (auto* l = lib()) return l->column_int64(statement, i);
    return 0;
}
double sqlite3_column_double(sqlite3_stmt* statement, int i) {
    if (auto* l = lib()) return l->column_double(statement, i);
    return 0;
}
const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int i) {
    if (auto* l = lib()) return l->column_text(statement, i);
    return nullptr;
}
const void* sqlite3_column_blob(sqlite3_stmt* statement, int i) {
    if (auto* l = lib()) return l->column_blob(statement, i);
    return nullptr;
}
int sqlite3_column_bytes(sqlite3_stmt* statement, int i) {
    if (auto* l = lib()) return l->column_bytes(statement, i);
    return 0;
}
int sqlite3_errcode(sqlite3* db) {
    if (auto* l = lib()) return l->errcode(db);
    // Consistent with sqlite3_open_v2 failing with the same code when the library is missing.
    return SQLITE_CANTOPEN;
}
const char* sqlite3_errmsg(sqlite3* db) {
    if (auto* l = lib()) return l->errmsg(db);
    return Zorv::kNotLoaded;
}
const char* sqlite3_errstr(int code) {
    if (auto* l = lib()) return l->errstr(code);
    return Zorv::kNotLoaded;
}
int sqlite3_get_autocommit(sqlite3* db) {
    if (auto* l = lib()) return l->get_autocommit(db);
    // 1 means no transaction is open, which is true when no connection exists.
    return 1;
}
int sqlite3_busy_timeout(sqlite3* db, int ms) {
    if (auto* l = lib()) return l->busy_timeout(db, ms);
    return SQLITE_MISUSE;
}
void sqlite3_progress_handler(sqlite3* db, int steps, int (*handler)(void*), void* context) {
    if (auto* l = lib()) l->progress_handler(db, steps, handler, context);
}
int sqlite3_limit(sqlite3* db, int id, int value) {
    if (auto* l = lib()) return l->limit(db, id, value);
    // -1 is the answer for a limit that cannot be read.
    return -1;
}
int sqlite3_set_authorizer(sqlite3* db,
                           int (*authorizer)(void*, int, const char*, const char*, const char*, const char*),
                           void* context) {
    if (auto* l = lib()) return l->set_authorizer(db, authorizer, context);
    return SQLITE_MISUSE;
}
void sqlite3_interrupt(sqlite3* db) {
    if (auto* l = lib()) l->interrupt(db);
}
sqlite3_mutex* sqlite3_db_mutex(sqlite3* db) {
    if (auto* l = lib()) return l->db_mutex(db);
    return nullptr;
}
void sqlite3_mutex_enter(sqlite3_mutex* mutex) {
    if (auto* l = lib()) l->mutex_enter(mutex);
}
void sqlite3_mutex_leave(sqlite3_mutex* mutex) {
    if (auto* l = lib()) l->mutex_leave(mutex);
}
void* sqlite3_malloc(int size) {
    if (auto* l = lib()) return l->malloc(size);
    return nullptr;
}
void sqlite3_free(void* p) {
    if (auto* l = lib()) l->free(p);
}
char* sqlite3_mprintf(const char* format, ...) {
    // The library is resolved before va_start, so no argument list is started when there is
    // nothing to forward to.
    auto* l = lib();
    if (l == nullptr) return nullptr;
    va_list arguments;
    va_start(arguments, format);
    // A variadic call cannot be forwarded as it is, so the arguments go to the library's vmprintf
    // as a va_list.
    char* text = l->vmprintf(format, arguments);
    va_end(arguments);
    return text;
}
int sqlite3_complete(const char* sql) {
    if (auto* l = lib()) return l->complete(sql);
    return 0;
}
int sqlite3_stricmp(const char* a, const char* b) {
    if (auto* l = lib()) return l->stricmp(a, b);
    // -1 compares the whole strings, as sqlite3_stricmp does.
    return Zorv::compareFolded(a, b, -1);
}
int sqlite3_strnicmp(const char* a, const char* b, int n) {
    if (auto* l = lib()) return l->strnicmp(a, b, n);
    // A count of zero or less compares nothing and gives 0; passing a negative n on would compare
    // the whole strings instead.
    return n <= 0 ? 0 : Zorv::compareFolded(a, b, n);
}
