#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zorv {

// Rows of the text query; NULL values arrive as "<null>". With withColumnNames the first row names the columns.
struct TextQueryResult {
    bool withColumnNames = false;
    std::vector<std::vector<std::string>> rows;
};

// SQLite's table-query layout; the caller releases cells with sqlite3_free_table.
struct TableQueryResult {
    int32_t rowCount = 0;
    int32_t columnCount = 0;
    char** cells = nullptr;
};

// Receives the rows of the callback query; returning false stops the statement.
class DBRowTarget {
public:
    virtual ~DBRowTarget() = default;
    virtual bool onRow(void* context, int columnCount, char** values, char** names, int* byteLengths) = 0;
};

struct CallbackInfo {
    void* context = nullptr;
    DBRowTarget* target = nullptr;
};

}  // namespace Zorv
