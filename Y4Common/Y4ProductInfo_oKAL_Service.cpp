/*
 * Builds service records with type 10000 and vendor 1. The base constructor puts 30000 first in
 * models and the given model follows, so model 30011 gives {30000, 30011}. Remote-access flags 1,
 * 5 and 11 are set, along with character set 1. It also defines the three shared admin-service
 * records.
 */
#include "Y4Common/Y4ProductInfo_oKAL_Service.h"

namespace Zorv {

Y4ProductInfo_oKAL_Service::Y4ProductInfo_oKAL_Service(uint32_t model, uint32_t oem, const Y4String& name)
    : Y4ProductInfo_RemoteAccessable(10000, 1, 30000, oem, name) {
    models.push_back(model);
    remoteAccessableCaps.item1 = true;
    remoteAccessableCaps.item5 = true;
    remoteAccessableCaps.item11 = true;
    characterSetCaps.item1 = 1;
}

Y4ProductInfo_oKAL_Service* Y4ProductInfo_oKAL_Service::clone() const { return new Y4ProductInfo_oKAL_Service(*this); }

const Y4ProductInfo_oKAL_KorvaneService korvaneServiceProductInfo(0, Y4String());
const Y4ProductInfo_oKAL_KorvaneFailoverService korvaneFailoverServiceProductInfo(0, Y4String());
const Y4ProductInfo_oKAL_NuvarreService nuvarreServiceProductInfo(0, Y4String());

}  // namespace Zorv
