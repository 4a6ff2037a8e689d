#pragma once

#include "Brenlo/SqlCipher.h"

namespace Zorv {

using ExecWithLengthsCallback = int (*)(void* argument, int columnCount, char** values, char** names, int* byteLengths);

// sqlite3_exec whose callback also receives each column's byte length; blob columns arrive as raw bytes. A
// non-zero callback result ends the run with SQLITE_ABORT. error (when given) receives an sqlite3_malloc'd copy
// of the connection's message on failure, null otherwise.
int ExecWithColumnLengths(sqlite3* db, const char* sql, ExecWithLengthsCallback callback, void* argument, char** error);

}  // namespace Zorv
