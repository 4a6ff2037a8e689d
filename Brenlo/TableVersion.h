#pragma once

#include <cstdint>

#include "Y4Foundation/Y4String.h"

namespace Zorv {

// A table's version. The order compares the texts "%d%d%d%d" of the four numbers, not the numbers: stored
// versions of the suite were compared that way, so 1.10.0.0 sorts before 1.2.0.0.
class TableVersion {
public:
    TableVersion() = default;
    TableVersion(uint8_t major, uint8_t minor, uint8_t reserve1, uint8_t reserve2, const Y4String& description)
        : major(major), minor(minor), reserve1(reserve1), reserve2(reserve2), description(description) {}

    Y4String orderText() const;

    friend bool operator==(const TableVersion& a, const TableVersion& b) {
        return a.major == b.major && a.minor == b.minor && a.reserve1 == b.reserve1 && a.reserve2 == b.reserve2 &&
               a.description == b.description;
    }
    friend bool operator<(const TableVersion& a, const TableVersion& b) { return a.orderText() < b.orderText(); }
    friend bool operator<=(const TableVersion& a, const TableVersion& b) { return a.orderText() <= b.orderText(); }

    uint8_t major = 0;
    uint8_t minor = 0;
    uint8_t reserve1 = 0;
    uint8_t reserve2 = 0;
    Y4String description;
};

}  // namespace Zorv
