#pragma once

// SQLCipher's SQLite, never the plain library: the codec calls (sqlite3_key) need SQLITE_HAS_CODEC.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <string>

#include "Y4Foundation/Y4String.h"

namespace Zorv {

// Sets the process-wide cipher defaults of the suite's file layout (4000 PBKDF2 iterations, 1024-byte pages, no
// per-page HMAC) once, before the first connection: ATTACH ... KEY takes only the defaults.
void ensureCipherDefaults();

// Opens a database by Windows path. SQLITE_CANTOPEN with a null handle when the path does not map.
int openDatabase(const Y4String& windowsPath, sqlite3** db, int flags);

// Gives a connection the library's key; a file that does not read with the suite's layout is tried once more with
// per-page HMAC on, for files written by other SQLCipher settings. The handle may be replaced (null when the
// file could not be opened again).
void keyConnection(sqlite3*& db, const Y4String& windowsPath, int flags);

// Writes a diagnostic line (prefix and message) to the standard output.
void writeDiagnostic(const char16_t* prefix, const Y4String& message);

// An identifier in double quotes with every double quote doubled.
std::string quotedIdentifier(const std::string& name);

}  // namespace Zorv
