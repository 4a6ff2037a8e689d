/*
 * Decides for each table whether to keep, create or upgrade it. It reads the stored version row
 * and the stored CREATE text through the agent, using queries from the SQL builder.
 * checkTableVersion compares versions and hands off to createTable or upgradeTable, and both run
 * their whole script through runInTransaction. For upgrades, buildUpgrade first gathers the shared
 * columns and the stored index names for the builder's migration script.
 */
#include "Brenlo/TableMaker.h"

#include "Y4Foundation/Y4Assert.h"
#include "Y4Foundation/Y4Exception.h"

namespace Zorv {

namespace {

// Returns empty text for an index out of range, a missing value or a non-text value, so callers
// need not test the column first.
Y4String textOf(const DBRecord& row, int index) {
    const DBData* d = index >= 0 && static_cast<size_t>(index) < row.values.size() ? row.values[index] : nullptr;
    if (d == nullptr || d->type != DBData::kText) return {};
    return Y4String(static_cast<const char*>(d->value()));
}

}  // namespace

bool TableMaker::makeTables(const DBInfo& info) {
    if (agent == nullptr || sqlBuilder == nullptr) return false;
    // Stops at the first table that fails; tables handled before it keep their new state.
    for (const TableDefinition& table : info.tables) {
        if (!checkTableVersion(table)) return false;
    }
    return true;
}

bool TableMaker::checkTableVersion(const TableDefinition& wanted) {
    if (agent == nullptr || sqlBuilder == nullptr) return false;
    TableDefinition stored;
    // A zero count, from either an empty master table or a failed count query, skips the lookups
    // and creates the table.
    if (tableCount() != 0) {
        bool found = false;
        if (readVersion(wanted.tableName(), stored.version)) found = tableSql(wanted.tableName(), stored.createSql);
        // readVersion leaves the default major of 0 when no version row exists, so a zero major is
        // treated like a missing table and leads to creation.
        if (found && stored.version.major != 0) {
            if (stored.version == wanted.version) return true;
            // Order compares the orderText keys, while equality also compares descriptions. A
            // stored version with the same numbers but another description therefore lands in this
            // branch too.
            if (!(stored.version < wanted.version)) {
                g_y4AssertHandler(u"false", u"", u"Zorv::TableMaker::checkTableVersion", u"Brenlo/TableMaker", 203);
                return false;
            }
            return upgradeTable(stored, wanted);
        }
    }
    return createTable(wanted);
}

int TableMaker::tableCount() {
    if (agent == nullptr || sqlBuilder == nullptr) return 0;
    Query query;
    if (!sqlBuilder->countQuery(query)) return 0;
    DBResultSet result;
    if (!agent->executeSelectQuery(query, result)) return 0;
    DBRecord* row = result.first();
    return row == nullptr ? 0 : row->intValue(0);
}

bool TableMaker::readVersion(const Y4String& tableName, TableVersion& version) {
    if (agent == nullptr || sqlBuilder == nullptr) return false;
    Query query;
    sqlBuilder->versionQuery(tableName, query);
    DBResultSet result;
    if (!agent->executeSelectQuery(query, result)) return false;
    // No row still returns true, leaving the caller's version unchanged.
    if (DBRecord* row = result.first()) {
        version = TableVersion(static_cast<uint8_t>(row->intValue(1)), static_cast<uint8_t>(row->intValue(2)),
                               static_cast<uint8_t>(row->intValue(3)), static_cast<uint8_t>(row->intValue(4)),
                               textOf(*row, 5));
    }
    return true;
}

bool TableMaker::tableSql(const Y4String& tableName, Y4String& sql) {
    if (agent == nullptr || sqlBuilder == nullptr) return false;
    Query query;
    if (!sqlBuilder->tableSqlQuery(tableName, query)) return false;
    DBResultSet result;
    if (!agent->executeSelectQuery(query, result)) return false;
    DBRecord* row = result.first();
    if (row == nullptr) return false;
    // The added ';' gives the stored text the same shape as a definition's createSql, which
    // parseColumns relies on.
    sql = textOf(*row, 0) + u";";
    return true;
}

bool TableMaker::indexNames(const Y4String& tableName, std::vector<Y4String>& names) {
    if (agent == nullptr || sqlBuilder == nullptr) return false;
    Query query;
    if (!sqlBuilder->indexNamesQuery(tableName, query)) return false;
    DBResultSet result;
    if (!agent->executeSelectQuery(query, result)) return false;
    for (DBRecord* row = result.first(); row != nullptr; row = result.next()) names.push_back(textOf(*row, 0));
    return true;
}

bool TableMaker::parseColumns(const Y4String& createSql, std::vector<Y4String>& columns) {
    std::vector<Y4String> head = splitText(createSql, u"(");
    if (head.empty()) return false;
    // For "CREATE TABLE T (A INT, B TEXT);", head[0] is "CREATE TABLE T " (15 units), so start is
    // 16 and count is 31 - 15 - 3 = 13. That takes "A INT, B TEXT", and the first word of each
    // comma piece gives columns A and B.
    int32_t start = head[0].length() + 1;
    int32_t count = createSql.length() - head[0].length() - 3;
    if (count <= 0 || start > createSql.length()) return false;
    for (const Y4String& piece : splitText(createSql.substring(start, count), u",")) {
        std::vector<Y4String> words = splitText(piece, u" ");
        columns.push_back(words.empty() ? piece : words[0]);
    }
    return !columns.empty();
}

bool TableMaker::commonColumns(const Y4String& storedSql, const Y4String& wantedSql, std::vector<Y4String>& columns) {
    std::vector<Y4String> stored;
    std::vector<Y4String> wanted;
    if (!parseColumns(storedSql, stored) || !parseColumns(wantedSql, wanted)) return false;
    // The result keeps the wanted definition's column order and only names also found in the
    // stored text.
    for (const Y4String& column : wanted) {
        for (const Y4String& s : stored) {
            if (s == column) {
                columns.push_back(column);
                break;
            }
        }
    }
    return !columns.empty();
}

bool TableMaker::runInTransaction(Query& script) {
    Query begin(Y4String(u"BEGIN;"));
    if (!agent->executeQuery(begin)) return false;
    bool ok = false;
    try {
        ok = agent->executeQuery(script);
        if (ok) {
            Query commit(Y4String(u"COMMIT;"));
            ok = agent->executeQuery(commit);
        }
    } catch (const Y4Exception&) {
        Query rollback(Y4String(u"ROLLBACK;"));
        try {
            agent->executeQuery(rollback);
        } catch (const Y4Exception&) {
            // The failure being passed on is the one that counts.
        }
        throw;
    }
    // A false result from the script or from COMMIT also rolls back; this rollback's own result is
    // not checked.
    if (!ok) {
        Query rollback(Y4String(u"ROLLBACK;"));
        agent->executeQuery(rollback);
    }
    return ok;
}

bool TableMaker::createTable(const TableDefinition& wanted) {
    if (agent == nullptr || sqlBuilder == nullptr) return false;
    Query script(wanted.createSql + wanted.insertVersionSql() + wanted.indexSql() + wanted.extraSql);
    if (script.text.isEmpty()) return false;
    return runInTransaction(script);
}

bool TableMaker::upgradeTable(const TableDefinition& stored, const TableDefinition& wanted) {
    if (agent == nullptr || sqlBuilder == nullptr) return false;
    Query script;
    buildUpgrade(stored, wanted, script);
    script.append(wanted.updateVersionSql());
    // The limit is set to twice maxSizeKB for the upgrade script and back to maxSizeKB on both the
    // normal and the exception path.
    agent->setMaxSize(agent->maxSizeKB * 2);
    bool ok;
    try {
        ok = runInTransaction(script);
    } catch (const Y4Exception&) {
        agent->setMaxSize(agent->maxSizeKB);
        throw;
    }
    agent->setMaxSize(agent->maxSizeKB);
    return ok;
}

bool TableMaker::buildUpgrade(const TableDefinition& stored, const TableDefinition& wanted, Query& script) {
    if (agent == nullptr || sqlBuilder == nullptr) return false;
    std::vector<Y4String> columns;
    std::vector<Y4String> indexes;
    // Without row migration both vectors stay empty.
    if (migratesRows(stored, wanted)) {
        commonColumns(stored.createSql, wanted.createSql, columns);
        indexNames(stored.tableName(), indexes);
    }
    sqlBuilder->upgradeScript(stored, wanted, columns, indexes, script);
    return true;
}

}  // namespace Zorv
