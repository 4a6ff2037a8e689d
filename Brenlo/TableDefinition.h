#pragma once

#include <cstdint>

#include "Brenlo/TableVersion.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

// One table of a database: its CREATE statement, indexes, version and how older copies are migrated.
class TableDefinition {
public:
    TableDefinition() = default;
    TableDefinition(const TableVersion& version, const Y4String& createSql, const Y4String& indexSpec, int32_t migrate,
                    const Y4String& extraSql, const TableVersion& minVersion, const Y4String& migrationSelect)
        : version(version),
          createSql(createSql),
          indexSpec(indexSpec),
          migrate(migrate),
          extraSql(extraSql),
          minVersion(minVersion),
          migrationSelect(migrationSelect) {}

    // The third token of createSql split at blanks and "(", every "'" removed.
    Y4String tableName() const;
    // "CREATE INDEX IDX_<cols with _> ON <table> (<cols>);" per blank-separated entry of indexSpec.
    Y4String indexSql() const;
    Y4String insertVersionSql() const;
    Y4String updateVersionSql() const;

    TableVersion version;
    Y4String createSql;
    Y4String indexSpec;
    int32_t migrate = 0;
    Y4String extraSql;
    TableVersion minVersion;
    Y4String migrationSelect;
};

// Literals spliced into SQL text: every "'" doubled. Built-in names give the same bytes.
Y4String sqlQuoted(const Y4String& text);
// The pieces of text between any of the separators, empty pieces dropped.
std::vector<Y4String> splitText(const Y4String& text, std::u16string_view separators);

}  // namespace Zorv
