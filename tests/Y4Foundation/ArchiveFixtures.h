#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"

namespace vantu::test {

// Reads a hand-written hex fixture under tests/data: hex byte pairs, '#' starts a comment.
inline std::vector<uint8_t> readHexFixture(const std::string& relativePath) {
    std::ifstream in(sourceDir() + "/tests/data/" + relativePath);
    if (!in) throw std::runtime_error("missing fixture " + relativePath);
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

}  // namespace vantu::test

#include <ostream>

#include "Y4Foundation/Y4String.h"

namespace Zorv {
// Readable failure messages for Y4String comparisons.
inline void PrintTo(const Y4String& s, std::ostream* os) { *os << '"' << s.toUtf8() << '"'; }
}  // namespace Zorv
