#pragma once

#include <cstdint>

#include "Y4Common/ConfigurationCategory.h"

namespace Zorv {

// Second base of the category configurations: the link to the category entry that says which sub-kinds are stored.
// A category object copied on its own shares its source's link, which points into the source set's category list:
// such a copy must not outlive that set nor its list's next change.
class BaseConfig {
public:
    explicit BaseConfig(int32_t defaultVersion) : version(defaultVersion) {}
    BaseConfig(const BaseConfig&) = default;
    BaseConfig& operator=(const BaseConfig&) = default;
    virtual ~BaseConfig();

    void unlink() {
        categoryId = 255;
        categoryEntry = nullptr;
    }

    uint8_t categoryId = 255;
    int32_t version;
    const ConfigurationCategory::Category::SubKinds* categoryEntry = nullptr;
};

}  // namespace Zorv
