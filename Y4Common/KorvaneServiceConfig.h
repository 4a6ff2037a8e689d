#pragma once

#include <cstdint>

#include "Y4Common/ConfigFile.h"
#include "Y4Common/ServiceNetworkInterface.h"

namespace Zorv {

// The older configuration file of KorvaneService: its network settings in item 1 of an archive.
class KorvaneServiceConfig : public ConfigFile, public ServiceNetworkInterface {
public:
    // Sets the defaults, then loads the file over them; a damaged file throws Y4Exception.
    KorvaneServiceConfig(const Y4String& name, const Y4String& folder);
    ~KorvaneServiceConfig() override;

    // Ports are stored twice, as INT16 (1, 3) and as UINT16 (6, 7); the UINT16 form wins on reading.
    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;

    uint16_t servicePort() override { return port; }
    Y4String* serviceAddress() override { return &address; }
    uint16_t secondPort() override { return _secondPort; }
    bool secondFlag() override { return item5; }

    uint16_t port = 11001;
    Y4String address{u"0.0.0.0"};
    uint16_t _secondPort = 11001;
    bool item4 = false;
    bool item5 = false;
    Y4String item8;
    uint16_t item9 = 10011;
    Y4String item10;
    uint16_t item11 = 10011;
};

}  // namespace Zorv
