#pragma once

#include <map>
#include <optional>
#include <string>

namespace vantu::msi {

// Property settings of an installer command line: NAME=value pairs separated by spaces, a value in double quotes
// may hold spaces, and "" inside quotes stands for one quote. Names are kept as written (public properties are
// upper case). nullopt when the text is malformed (no '=', an empty name or an unterminated quote).
std::optional<std::map<std::string, std::string>> parseCommandLine(const std::string& text);

}  // namespace vantu::msi
