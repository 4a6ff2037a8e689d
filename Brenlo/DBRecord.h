#pragma once

#include <cstdint>
#include <vector>

#include "Brenlo/DBData.h"

namespace Zorv {

// One result row. The values belong to the DBResultSet that holds the record; copying copies the pointers.
class DBRecord {
public:
    DBRecord() = default;
    DBRecord(const DBRecord&) = default;
    DBRecord& operator=(const DBRecord&) = default;
    DBRecord(DBRecord&&) = default;
    DBRecord& operator=(DBRecord&&) = default;
    virtual ~DBRecord();

    // value() of the column, null outside the columns or for a null entry.
    const void* value(int index) const;
    // The low 32 bits of an integer column; -1 for any other kind, a null entry or an index outside.
    int32_t intValue(int index) const;

    std::vector<DBData*> values;
};

}  // namespace Zorv
