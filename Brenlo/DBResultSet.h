#pragma once

#include <cstdint>
#include <vector>

#include "Brenlo/DBRecord.h"

namespace Zorv {

// The rows of one select with a cursor; owns every value its rows point to, so it moves but never copies.
class DBResultSet {
public:
    DBResultSet() = default;
    DBResultSet(const DBResultSet&) = delete;
    DBResultSet& operator=(const DBResultSet&) = delete;
    DBResultSet(DBResultSet&& other) noexcept;
    DBResultSet& operator=(DBResultSet&& other) noexcept;
    virtual ~DBResultSet();

    int rowCount() const { return static_cast<int>(rows.size()); }
    bool isEmpty() const { return rows.empty(); }
    DBRecord* first();
    DBRecord* next();
    void clear();

    int32_t cursor = 0;
    std::vector<DBRecord> rows;
};

}  // namespace Zorv
