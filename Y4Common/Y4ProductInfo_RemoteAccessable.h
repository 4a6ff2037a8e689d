#pragma once

#include "Y4Common/Y4ProductInfo.h"
#include "Y4Common/Y4ProductInfoCaps.h"

namespace Zorv {

// A remotely accessible product: its capabilities follow the base's items. A base only: it keeps the base's clone.
class Y4ProductInfo_RemoteAccessable : public Y4ProductInfo {
public:
    Y4ProductInfo_RemoteAccessable(uint32_t type, uint32_t vendor, uint32_t model, uint32_t oem, const Y4String& name)
        : Y4ProductInfo(type, vendor, model, oem, name) {}

    void writeCaps(Y4Archive& archive) const override;
    void writeCaps(Y4Stream& stream) const override;
    void readCaps(Y4Archive& archive) override;
    void readCaps(Y4Stream& stream) override;

    Y4ProductInfoCaps::RemoteAccessableCaps remoteAccessableCaps;
    Y4ProductInfoCaps::CharacterSetCaps characterSetCaps;
};

}  // namespace Zorv
