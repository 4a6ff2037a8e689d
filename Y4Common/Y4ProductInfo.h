#pragma once

#include <cstdint>
#include <vector>

#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

// Which product a setup belongs to.
class Y4ProductInfo : public Y4Object {
public:
    Y4ProductInfo() = default;
    Y4ProductInfo(uint32_t type, uint32_t vendor, uint32_t model, uint32_t oem, const Y4String& name);
    Y4ProductInfo(const Y4ProductInfo& other);
    Y4ProductInfo& operator=(const Y4ProductInfo& other) = default;
    ~Y4ProductInfo() override;

    Y4ProductInfo* clone() const override;

    uint8_t formatVersion = 1;
    uint32_t type = 0;
    uint32_t vendor = 0;
    std::vector<uint32_t> models;
    uint32_t oem = 0;
    Y4String name;
    Y4String hw;
    Y4String sw;
    Y4String swBuild;
};

}  // namespace Zorv
