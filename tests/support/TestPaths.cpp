/*
 * Returns the VANTU_SOURCE_DIR and VANTU_BINARY_DIR values compiled into the tests.
 */
#include "tests/support/TestPaths.h"

namespace vantu::test {

std::string sourceDir() { return VANTU_SOURCE_DIR; }
std::string binaryDir() { return VANTU_BINARY_DIR; }

}  // namespace vantu::test
