#pragma once

#include <cstdint>

namespace Zorv {

// The built-in translation tables, generated from texts/data at build time. Each table holds kTextCount texts
// indexed by text id, the end marker "END_OF_STRING_TABLE" at id kTextCount and a null entry after it.
inline constexpr int32_t kTextCount = 3770;
inline constexpr int32_t kTextTableCount = 17;

// Table 0 is English; tables 1-16 are German, French, Italian, Spanish, Korean, Japanese, Chinese (Taiwan),
// Chinese (PRC), Danish, Dutch, Polish, Swedish, Portuguese, Czech, Russian and Hungarian, the order of the
// language indices 1-16.
// The table with the given number, or the English table for a number outside 0-16. A table's array of pointers is
// made on its first use; the same table always gives the same array.
const char16_t* const* textTable(int32_t table);

// What a table is made from: its texts one after another, each ended by a null, and where each of the
// kTextCount + 1 texts (the end marker last) starts.
struct TextTableSource {
    const char16_t* texts;
    const uint32_t* starts;
};
extern const TextTableSource kTextTableSources[kTextTableCount];

}  // namespace Zorv
