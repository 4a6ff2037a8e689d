#pragma once

#include <string>

namespace vantu::test {

// The source tree (fixtures under tests/data) and the build tree (programs under test).
std::string sourceDir();
std::string binaryDir();

}  // namespace vantu::test
