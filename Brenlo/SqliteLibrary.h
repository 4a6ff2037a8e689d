#pragma once

#include <string>

#include "Brenlo/SqlCipher.h"
#include "platform/base/SharedLibrary.h"

namespace Zorv {

// SQLCipher, opened by its system name on first use rather than linked into every program: most runs of the setup
// programs open no database, and loading the library with the cryptography library it brings was a third of the
// cost of starting one. The sqlite3_* functions the programs call are defined here and forward to this table; until
// the library is open they open it, and when it cannot be, connections fail to open (SQLITE_CANTOPEN) and the
// functions that need none answer as for an empty request. Members are named as their functions, without the prefix.
struct SqliteLibrary {
    decltype(&::sqlite3_open_v2) open_v2 = nullptr;
    decltype(&::sqlite3_close_v2) close_v2 = nullptr;
    decltype(&::sqlite3_key) key = nullptr;
    decltype(&::sqlite3_exec) exec = nullptr;
    decltype(&::sqlite3_get_table) get_table = nullptr;
    decltype(&::sqlite3_free_table) free_table = nullptr;
    decltype(&::sqlite3_prepare) prepare = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
    decltype(&::sqlite3_reset) reset = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_bind_text) bind_text = nullptr;
    decltype(&::sqlite3_bind_blob) bind_blob = nullptr;
    decltype(&::sqlite3_bind_int) bind_int = nullptr;
    decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&::sqlite3_bind_null) bind_null = nullptr;
    decltype(&::sqlite3_column_count) column_count = nullptr;
    decltype(&::sqlite3_column_name) column_name = nullptr;
    decltype(&::sqlite3_column_type) column_type = nullptr;
    decltype(&::sqlite3_column_int) column_int = nullptr;
    decltype(&::sqlite3_column_int64) column_int64 = nullptr;
    decltype(&::sqlite3_column_double) column_double = nullptr;
    decltype(&::sqlite3_column_text) column_text = nullptr;
    decltype(&::sqlite3_column_blob) column_blob = nullptr;
    decltype(&::sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&::sqlite3_errcode) errcode = nullptr;
    decltype(&::sqlite3_errmsg) errmsg = nullptr;
    decltype(&::sqlite3_errstr) errstr = nullptr;
    decltype(&::sqlite3_get_autocommit) get_autocommit = nullptr;
    decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
    decltype(&::sqlite3_progress_handler) progress_handler = nullptr;
    decltype(&::sqlite3_limit) limit = nullptr;
    decltype(&::sqlite3_set_authorizer) set_authorizer = nullptr;
    decltype(&::sqlite3_interrupt) interrupt = nullptr;
    decltype(&::sqlite3_db_mutex) db_mutex = nullptr;
    decltype(&::sqlite3_mutex_enter) mutex_enter = nullptr;
    decltype(&::sqlite3_mutex_leave) mutex_leave = nullptr;
    decltype(&::sqlite3_malloc) malloc = nullptr;
    decltype(&::sqlite3_free) free = nullptr;
    decltype(&::sqlite3_vmprintf) vmprintf = nullptr;
    decltype(&::sqlite3_complete) complete = nullptr;
    decltype(&::sqlite3_stricmp) stricmp = nullptr;
    decltype(&::sqlite3_strnicmp) strnicmp = nullptr;

    // The library, opened once; null (error names the library or function missing) when it cannot be.
    static const SqliteLibrary* get(std::string& error);
    // The open library, opening it on first use; null when it cannot be opened.
    static const SqliteLibrary* open();

    // The system name the library is opened by (never a path: no folder a host can write is searched).
    struct Names {
        std::string sqlcipher = "libsqlcipher.so.0";
        std::string key() const { return sqlcipher; }
    };
    // Tests: while one lives, a library not yet opened is opened by these names instead.
    using ScopedNames = vantu::base::SharedLibraryTables<SqliteLibrary, Names>::ScopedNames;
};

}  // namespace Zorv
