#pragma once

#include <cstdint>

#include "Y4Foundation/Y4String.h"

namespace Zorv {

// One row of the service catalogue.
class ServiceBasicInfo {
public:
    ServiceBasicInfo(int32_t textId, int32_t serviceType, int32_t firstCode, int32_t secondCode,
                     const Y4String& keyFile, const Y4String& configFile, const Y4String& executable,
                     int32_t startOrder, bool failover);
    virtual ~ServiceBasicInfo();

    // The display name from the default (English) translation table.
    Y4String displayText() const;

    int32_t textId;
    int32_t serviceType;
    int32_t firstCode;
    int32_t secondCode;
    Y4String keyFile;
    Y4String configFile;
    Y4String executable;
    int32_t startOrder;
    bool failover;
};

inline constexpr int kServiceBasicInfoCount = 17;

// Row 0 of the 17-row catalogue, built on the first call.
const ServiceBasicInfo* serviceBasicInfoTable();
// Row 0 of the catalogue, set during start-up.
extern const ServiceBasicInfo* serviceBasicInfos;

}  // namespace Zorv
