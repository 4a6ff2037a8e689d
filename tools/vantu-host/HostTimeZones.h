#pragma once
// The Windows time-zone keys of a new host: one key under "Time Zones" for every Windows zone the programs map to
// a region, with its names and rules taken from the built-in zone table, and the computer's current zone.

#include <string>

namespace vantu::tool {

// Writes the keys into the current host (VANTU_HOST) and makes `current`, a Windows zone key name such as
// "W. Europe Standard Time", the computer's zone. False, with nothing written, when no zone has that name.
bool writeHostTimeZones(const std::u16string& current);

}  // namespace vantu::tool
