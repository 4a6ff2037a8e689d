#pragma once

#include "Y4Foundation/Y4String.h"

namespace Zorv {

// The suite's shared key constant, the default of the library's key setting.
extern const char16_t kDefaultDatabaseKey[];

// The key under which encrypted databases are opened. It reaches SQLite only through sqlite3_key and bound
// parameters, never through SQL text, records or output.
const Y4String& databaseKey();
void setDatabaseKey(const Y4String& key);

}  // namespace Zorv
