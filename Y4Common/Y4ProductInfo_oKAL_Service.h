/*
 * Declares the service record and a template that adds remote administration capabilities for a
 * given model number. The template stores them as archive item 80, or in the stream form right
 * after the remote-access and character-set bytes. Three aliases fix the models, and three extern
 * constants hold one record each, built in the .cpp.
 */
#pragma once

#include "Y4Common/Y4ProductInfo_RemoteAccessable.h"

namespace Zorv {

// A server-suite service: product type 10000, vendor 1, models 30000 and its own.
class Y4ProductInfo_oKAL_Service : public Y4ProductInfo_RemoteAccessable {
public:
    Y4ProductInfo_oKAL_Service(uint32_t model, uint32_t oem, const Y4String& name);

    Y4ProductInfo_oKAL_Service* clone() const override;
};

// The administrable services; each adds the remote administration capabilities after the others.
template <uint32_t Model>
class Y4ProductInfo_oKAL_AdminService : public Y4ProductInfo_oKAL_Service {
public:
    // Both are set to 1, so a record read without item 15 still gets 1 rather than the
    // RemoteAdminCaps default of 5.
    Y4ProductInfo_oKAL_AdminService(uint32_t oem, const Y4String& name) : Y4ProductInfo_oKAL_Service(Model, oem, name) {
        remoteAdminCaps.item15 = 1;
        remoteAdminCaps.item15Fallback = 1;
    }

    // This override keeps the template type in the copy, so the copy carries remoteAdminCaps.
    Y4ProductInfo_oKAL_AdminService* clone() const override { return new Y4ProductInfo_oKAL_AdminService(*this); }

    void writeCaps(Y4Archive& archive) const override {
        // The base caps come first and readCaps reads them in the same order; the stream form
        // depends on that, having no item numbers.
        Y4ProductInfo_RemoteAccessable::writeCaps(archive);
        archive.writeObject(80, remoteAdminCaps);
    }
    void writeCaps(Y4Stream& stream) const override {
        Y4ProductInfo_RemoteAccessable::writeCaps(stream);
        remoteAdminCaps.writeToStream(stream);
    }
    void readCaps(Y4Archive& archive) override {
        Y4ProductInfo_RemoteAccessable::readCaps(archive);
        archive.readObject(80, remoteAdminCaps);
    }
    void readCaps(Y4Stream& stream) override {
        Y4ProductInfo_RemoteAccessable::readCaps(stream);
        remoteAdminCaps.readFromStream(stream);
    }

    Y4ProductInfoCaps::RemoteAdminCaps remoteAdminCaps;
};

using Y4ProductInfo_oKAL_KorvaneService = Y4ProductInfo_oKAL_AdminService<30011>;
using Y4ProductInfo_oKAL_KorvaneFailoverService = Y4ProductInfo_oKAL_AdminService<30012>;
using Y4ProductInfo_oKAL_NuvarreService = Y4ProductInfo_oKAL_AdminService<30001>;

// The records of the services whose setups the installer builds: OEM id 0, no name.
extern const Y4ProductInfo_oKAL_KorvaneService korvaneServiceProductInfo;
extern const Y4ProductInfo_oKAL_KorvaneFailoverService korvaneFailoverServiceProductInfo;
extern const Y4ProductInfo_oKAL_NuvarreService nuvarreServiceProductInfo;

}  // namespace Zorv
