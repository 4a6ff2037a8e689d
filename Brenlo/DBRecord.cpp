/*
 * Reads a row's columns with checks on the index, the null entry and the kind, returning a
 * sentinel instead of failing.
 */
#include "Brenlo/DBRecord.h"

namespace Zorv {

DBRecord::~DBRecord() = default;

const void* DBRecord::value(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= values.size() || values[index] == nullptr) return nullptr;
    return values[index]->value();
}

int32_t DBRecord::intValue(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= values.size() || values[index] == nullptr) return -1;
    const DBData* d = values[index];
    if (d->type != DBData::kInt) return -1;
    // Only the low 32 bits survive: an int64 of 4294967301 yields 5, and a stored -1 looks the
    // same as the error value.
    return static_cast<int32_t>(*static_cast<const int64_t*>(d->value()));
}

}  // namespace Zorv
