/*
 * Holds the process-wide language index in an atomic, so set and get need no lock.
 */
#include "installer/shared/LanguageIndex.h"

#include <atomic>

namespace Zorv {

namespace {
std::atomic<int32_t> currentIndex{0};
}

bool LanguageIndex::set(int32_t index) {
    if (static_cast<uint32_t>(index) > 19) return false;
    currentIndex.store(index);
    return true;
}

int32_t LanguageIndex::get() { return currentIndex.load(); }

}  // namespace Zorv
