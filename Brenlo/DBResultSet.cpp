/*
 * Moves, walks and frees a result set. The set owns the DBData values behind its rows' pointers,
 * so a move leaves the source empty and clear deletes every value before dropping the rows.
 */
#include "Brenlo/DBResultSet.h"

#include <utility>

namespace Zorv {

DBResultSet::DBResultSet(DBResultSet&& other) noexcept : cursor(other.cursor), rows(std::move(other.rows)) {
    // A moved-from vector's state is unspecified; clearing it means the source's destructor can
    // never delete the moved values a second time.
    other.rows.clear();
    other.cursor = 0;
}

DBResultSet& DBResultSet::operator=(DBResultSet&& other) noexcept {
    if (this != &other) {
        // The target's own values are freed before its rows are replaced.
        clear();
        rows = std::move(other.rows);
        cursor = other.cursor;
        other.rows.clear();
        other.cursor = 0;
    }
    return *this;
}

DBResultSet::~DBResultSet() { clear(); }

DBRecord* DBResultSet::first() {
    cursor = 0;
    return rows.empty() ? nullptr : &rows[0];
}

DBRecord* DBResultSet::next() {
    // The cursor stops at the last row. With 3 rows, first() gives row 0, next() gives rows 1 and
    // 2, and then null; on an empty set, next() is null.
    if (cursor + 1 < rowCount()) {
        ++cursor;
        return &rows[cursor];
    }
    return nullptr;
}

void DBResultSet::clear() {
    for (DBRecord& row : rows) {
        for (DBData* d : row.values) {
            // Only values of a known kind are deleted.
            if (d != nullptr && d->type >= DBData::kInt && d->type <= DBData::kBlob) delete d;
        }
    }
    rows.clear();
    cursor = 0;
}

}  // namespace Zorv
