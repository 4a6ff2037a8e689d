#pragma once

#include <string>
#include <vector>

namespace vantu::standin {

// The stand-in's behaviour as "Pindle.exe"; returns the exit code.
int pindleMain(const std::vector<std::string>& args);

}  // namespace vantu::standin
