/*
 * Makes a uniquely named folder with mkdtemp under $TMPDIR (or /tmp) and deletes it, with
 * everything inside, when the object is destroyed.
 */
#include "tests/support/TemporaryFolder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace vantu::test {

std::string TemporaryFolder::base() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so it never yields a pattern starting at the root.
    return tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::string pattern = base() + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace vantu::test
