#include "Y4Common/BaseConfig.h"

namespace Zorv {

BaseConfig::~BaseConfig() = default;

}  // namespace Zorv
