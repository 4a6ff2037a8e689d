#include "texts/TextTables.h"

#include <mutex>

namespace Zorv {

// Made from the generated data rather than initialised by it: an array of pointers in the data is rewritten by the
// loader at every program start, page by page, for all seventeen tables. Only the tables used are made here.
const char16_t* const* textTable(int32_t table) {
    static std::once_flag made[kTextTableCount];
    static const char16_t* tables[kTextTableCount][kTextCount + 2];
    const int32_t t = static_cast<uint32_t>(table) < static_cast<uint32_t>(kTextTableCount) ? table : 0;
    std::call_once(made[t], [t] {
        const TextTableSource& source = kTextTableSources[t];
        for (int32_t id = 0; id <= kTextCount; ++id) tables[t][id] = source.texts + source.starts[id];
        tables[t][kTextCount + 1] = nullptr;
    });
    return tables[t];
}

}  // namespace Zorv
