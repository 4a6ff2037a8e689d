/*
 * Produces the SQLite texts the table maker runs: lookups in SQLITE_MASTER and TB_TABLE_VERSION,
 * and the upgrade script. That script either carries rows over through a renamed temporary table
 * or drops and re-creates the table. Every query method appends to the given Query.
 */
#include "Brenlo/TableSqlBuilder.h"

namespace Zorv {

namespace {
const Y4String kTempTable(u"temp_table");
}

bool migratesRows(const TableDefinition& stored, const TableDefinition& wanted) {
    return wanted.migrate != 0 && wanted.minVersion <= stored.version;
}

bool TableSqlBuilder::versionQuery(const Y4String& tableName, Query& query) const {
    query.append(Y4String::formatted(u"SELECT * FROM TB_TABLE_VERSION WHERE TABLE_NAME = '%@';", sqlQuoted(tableName)));
    return true;
}

bool TableSqlBuilder::countQuery(Query& query) const {
    if (code != 0) return false;
    query.append(u"SELECT count(*) FROM SQLITE_MASTER;");
    return true;
}

bool TableSqlBuilder::tableSqlQuery(const Y4String& tableName, Query& query) const {
    if (code != 0) return false;
    query.append(Y4String::formatted(u"SELECT SQL FROM SQLITE_MASTER WHERE TYPE = 'table' AND NAME = '%@' ;",
                                     sqlQuoted(tableName)));
    return true;
}

bool TableSqlBuilder::indexNamesQuery(const Y4String& tableName, Query& query) const {
    if (code != 0) return false;
    query.append(Y4String::formatted(u"SELECT NAME FROM SQLITE_MASTER WHERE TYPE = 'index' AND TBL_NAME = '%@' ;",
                                     sqlQuoted(tableName)));
    return true;
}

bool TableSqlBuilder::upgradeScript(const TableDefinition& stored, const TableDefinition& wanted,
                                    const std::vector<Y4String>& columns, const std::vector<Y4String>& indexNames,
                                    Query& query) const {
    // With a nonzero code, nothing is appended but true is returned, so the caller still adds its
    // version update.
    if (code != 0) return true;
    Y4String& s = query.text;
    if (migratesRows(stored, wanted)) {
        for (const Y4String& name : indexNames) {
            // Index names come from the stored file: quoted as identifiers.
            if (name.find(u"sqlite_autoindex") == Y4String::npos) {
                Y4String q(name);
                s.appendFormat(u"DROP INDEX \"%@\";", q.replace(u"\"", u"\"\"", true));
            }
        }
        if (!columns.empty()) {
            Y4String list;
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i > 0) list += u',';
                list += columns[i];
            }
            s.appendFormat(u"DROP TABLE IF EXISTS %@;", kTempTable);
            // The wanted name is the one the version row and the check use; it equals the stored one.
            s.appendFormat(u"ALTER TABLE %@ RENAME TO %@;", wanted.tableName(), kTempTable);
            s += wanted.createSql;
            s += wanted.indexSql();
            s += wanted.extraSql;
            s.appendFormat(u"INSERT INTO %@ ", wanted.tableName());
            // migrationSelect is a format whose argument is temp_table. For columns A and B, the
            // other branch writes "(A,B) SELECT A,B FROM temp_table;".
            if (!wanted.migrationSelect.isEmpty()) {
                auto args = y4MakeFormatArgs(kTempTable);
                Y4String select;
                s += select.vformat(wanted.migrationSelect.str(), args);
            } else {
                s.appendFormat(u"(%@) SELECT %@ FROM %@;", list, list, kTempTable);
            }
            s.appendFormat(u"DROP TABLE %@;", kTempTable);
        } else {
            s += wanted.indexSql();
            s += wanted.extraSql;
        }
    } else {
        s.appendFormat(u"DROP TABLE %@;", wanted.tableName());
        s += wanted.createSql;
        s += wanted.indexSql();
        s += wanted.extraSql;
    }
    return true;
}

}  // namespace Zorv
