#pragma once

#include <vector>

#include "Brenlo/DBAgent.h"
#include "Brenlo/DBInfo.h"
#include "Brenlo/TableDefinition.h"
#include "Brenlo/TableSqlBuilder.h"
#include "Y4Foundation/Y4Object.h"

namespace Zorv {

// Brings the tables of one database to the versions of their definitions: leaves, creates, migrates or
// re-creates each, recording the version in TB_TABLE_VERSION.
class TableMaker : public Y4Object {
public:
    TableMaker(DBAgent* agent, TableSqlBuilder* sqlBuilder) : agent(agent), sqlBuilder(sqlBuilder) {}

    bool makeTables(const DBInfo& info);
    bool checkTableVersion(const TableDefinition& wanted);
    int tableCount();
    bool readVersion(const Y4String& tableName, TableVersion& version);
    bool tableSql(const Y4String& tableName, Y4String& sql);
    bool indexNames(const Y4String& tableName, std::vector<Y4String>& names);
    static bool parseColumns(const Y4String& createSql, std::vector<Y4String>& columns);
    static bool commonColumns(const Y4String& storedSql, const Y4String& wantedSql, std::vector<Y4String>& columns);
    bool createTable(const TableDefinition& wanted);
    bool upgradeTable(const TableDefinition& stored, const TableDefinition& wanted);
    bool buildUpgrade(const TableDefinition& stored, const TableDefinition& wanted, Query& script);

    DBAgent* agent;
    TableSqlBuilder* sqlBuilder;

private:
    // Runs a script in one transaction: a failure (or an exception) rolls back the whole script.
    bool runInTransaction(Query& script);
};

}  // namespace Zorv
