#pragma once

#include <cstdint>

namespace Zorv {

// The process-wide current language index 0-19; 0 (English) at start.
class LanguageIndex {
public:
    // Stores the index when it is 0-19; a negative or larger index is refused and changes nothing.
    static bool set(int32_t index);
    static int32_t get();
};

}  // namespace Zorv
