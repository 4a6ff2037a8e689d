/*
 * Finds or creates a category's sub-kind entries, held by pointer so that copies of a Category see
 * the same entries.
 */
#include "Y4Common/ConfigurationCategory.h"

namespace Zorv {

std::shared_ptr<ConfigurationCategory::Category> ConfigurationCategory::Category::subKind(uint8_t subId) {
    for (const auto& entry : subKinds) {
        // Null entries are passed over.
        if (entry && entry->id == subId) return entry;
    }
    return addSubKind(subId);
}

std::shared_ptr<ConfigurationCategory::Category> ConfigurationCategory::Category::addSubKind(uint8_t subId) {
    auto entry = std::make_shared<Category>();
    entry->id = subId;
    subKinds.push_back(entry);
    return entry;
}

}  // namespace Zorv
