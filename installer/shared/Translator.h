#pragma once

#include <atomic>
#include <cstdint>

namespace Zorv {

// Holds the current translation table. Every text either program shows is looked up here by its text id.
class Translator {
public:
    // The one translator of the process, created with the English table.
    static Translator& instance();

    // Selects the table of the language index once LanguageIndex accepts it: indices 1-16 their own tables,
    // 0 and 17-19 English. A refused index leaves both the index and the table as they are.
    void setLanguage(int32_t index);

    // Entry `id` (0-3770) of the current table; no bounds check.
    const char16_t* text(int32_t id) const { return table_.load(std::memory_order_acquire)[id]; }
    const char16_t* const* table() const { return table_.load(std::memory_order_acquire); }

private:
    Translator();
    std::atomic<const char16_t* const*> table_;
};

// Text `id` of the current table.
inline const char16_t* translated(int32_t id) { return Translator::instance().text(id); }

}  // namespace Zorv
