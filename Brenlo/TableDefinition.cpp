/*
 * Derives SQL text from a table definition. splitText breaks text at any of a set of separator
 * units, and sqlQuoted doubles single quotes for string literals. The TableDefinition methods take
 * the table name from createSql and build the index, version-insert and version-update statements
 * around it.
 */
#include "Brenlo/TableDefinition.h"

namespace Zorv {

std::vector<Y4String> splitText(const Y4String& text, std::u16string_view separators) {
    std::vector<Y4String> pieces;
    std::u16string piece;
    for (char16_t c : text.str()) {
        if (separators.find(c) != std::u16string_view::npos) {
            // Consecutive separators leave piece empty, so no empty piece is pushed. Clearing
            // after the move keeps the buffer usable whatever state the move left it in.
            if (!piece.empty()) pieces.emplace_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.emplace_back(std::move(piece));
    return pieces;
}

Y4String sqlQuoted(const Y4String& text) {
    Y4String out(text);
    return out.replace(u"'", u"''", true);
}

Y4String TableDefinition::tableName() const {
    std::vector<Y4String> tokens = splitText(createSql, u" (");
    // For "CREATE TABLE T (A INT)" the tokens are CREATE, TABLE and T. Fewer than three tokens
    // yields an empty name.
    if (tokens.size() < 3) return {};
    Y4String name = tokens[2];
    return name.replace(u"'", u"", true);
}

Y4String TableDefinition::indexSql() const {
    Y4String out;
    Y4String table = tableName();
    for (const Y4String& entry : splitText(indexSpec, u" ")) {
        Y4String underscored(entry);
        underscored.replace(u",", u"_", true);
        // Entry "A,B" on table T gives "CREATE INDEX IDX_A_B ON T (A,B);".
        out.appendFormat(u"CREATE INDEX IDX_%@ ON %@ (%@);", underscored, table, entry);
    }
    return out;
}

Y4String TableDefinition::insertVersionSql() const {
    return Y4String::formatted(u"INSERT INTO TB_TABLE_VERSION VALUES ('%@', %d, %d, %d, %d, '%@');",
                               sqlQuoted(tableName()), static_cast<int>(version.major), static_cast<int>(version.minor),
                               static_cast<int>(version.reserve1), static_cast<int>(version.reserve2),
                               sqlQuoted(version.description));
}

Y4String TableDefinition::updateVersionSql() const {
    return Y4String::formatted(
        u"UPDATE TB_TABLE_VERSION SET MAJOR = %d, MINOR = %d, RESERVE1 = %d, RESERVE2 = %d, DECRIPTION = '%@' "
        u"WHERE TABLE_NAME = '%@';",
        static_cast<int>(version.major), static_cast<int>(version.minor), static_cast<int>(version.reserve1),
        static_cast<int>(version.reserve2), sqlQuoted(version.description), sqlQuoted(tableName()));
}

}  // namespace Zorv
