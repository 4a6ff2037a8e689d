#include "Y4Common/Y4ProductInfo.h"

namespace Zorv {

Y4ProductInfo::Y4ProductInfo(uint32_t type, uint32_t vendor, uint32_t model, uint32_t oem, const Y4String& name)
    : type(type), vendor(vendor), models{model}, oem(oem), name(name) {}

Y4ProductInfo::Y4ProductInfo(const Y4ProductInfo& other)
    : Y4Object(other),
      type(other.type),
      vendor(other.vendor),
      models(other.models),
      oem(other.oem),
      name(other.name),
      hw(other.hw),
      sw(other.sw),
      swBuild(other.swBuild) {}

Y4ProductInfo::~Y4ProductInfo() = default;

Y4ProductInfo* Y4ProductInfo::clone() const { return new Y4ProductInfo(*this); }

}  // namespace Zorv
