#pragma once

#include <cstdint>

#include "Brenlo/Query.h"
#include "Brenlo/TableDefinition.h"

namespace Zorv {

// The SQL texts of the table maintenance; code 0 gives the texts below, other codes give none.
class TableSqlBuilder {
public:
    explicit TableSqlBuilder(int32_t code = 0) : code(code) {}
    virtual ~TableSqlBuilder() = default;

    bool versionQuery(const Y4String& tableName, Query& query) const;
    bool countQuery(Query& query) const;
    bool tableSqlQuery(const Y4String& tableName, Query& query) const;
    bool indexNamesQuery(const Y4String& tableName, Query& query) const;
    bool upgradeScript(const TableDefinition& stored, const TableDefinition& wanted,
                       const std::vector<Y4String>& columns, const std::vector<Y4String>& indexNames,
                       Query& query) const;

    int32_t code;
};

// Whether rows of the stored table are carried over to the wanted definition.
bool migratesRows(const TableDefinition& stored, const TableDefinition& wanted);

}  // namespace Zorv
