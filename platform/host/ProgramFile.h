#pragma once

#include <string>

namespace vantu::host {

// The environment entry in which a starter names the file a program was started from ("VANTU_EXE=<host file>").
inline constexpr const char* kProgramFileVariable = "VANTU_EXE";

// The file of the running program. A program of a host runs from a sealed in-memory copy of its file, which
// /proc/self/exe names as such ("/memfd:..."): the file it was copied from is the one its starter named. Empty when
// neither can be read.
std::string programFile();

}  // namespace vantu::host
