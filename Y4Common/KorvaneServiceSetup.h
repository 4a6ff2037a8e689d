#pragma once

#include <cstdint>
#include <vector>

#include "Y4Common/ConfigurationSet.h"
#include "Y4Common/ServiceNetworkInterface.h"
#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4TimeZone.h"
#include "platform/net/NetworkSource.h"

namespace Zorv {

// The setup of a server-suite service (1 KorvaneService, 2 KorvaneFailoverService, 11 NuvarreService): the System
// and Network categories with the sub-kinds a service uses, filled with defaults taken from the host.
class KorvaneServiceSetup : public ConfigurationSet, public ServiceNetworkInterface {
public:
    class ExtraSetup : public Y4Object {
    public:
        bool item1 = false;

        void writeToArchive(Y4Archive& archive) const override { archive.writeBool(1, item1); }
        void readFromArchive(Y4Archive& archive) override { archive.readBool(1, item1); }
    };

    // The dynamic-DNS server a new setup points at.
    struct PirseServer {
        Y4String host;
        uint32_t port = 0;
    };

    explicit KorvaneServiceSetup(int32_t type);
    ~KorvaneServiceSetup() override;

    void setDefaults();
    // One LAN interface per host address, taking each address's DHCP flag, gateway, DNS servers and name from the
    // adapter that holds it; the service ports; the dynamic-DNS, upgrade, mail and master settings.
    void setNetworkDefaults();
    // The product name and the host's time zone.
    void setSystemDefaults();

    // Key 7 of the LAN's port map; 0 when absent.
    uint16_t servicePort() override;
    // The first LAN interface's service address; an empty text when the LAN has no interface.
    Y4String* serviceAddress() override;
    uint16_t secondPort() override { return servicePort(); }
    bool secondFlag() override { return false; }

    // The host's adapters in order; true when there is at least one.
    static bool getAdapterInfos(std::vector<vantu::net::Adapter>& adapters);
    // The first two servers of the adapter's "NameServer" value. True with both empty when the value is missing;
    // false when the adapter has no key or the value is empty.
    static bool readAdapterDnsServers(const Y4String& adapterName, Y4String& first, Y4String& second);
    static PirseServer defaultPirseServer(int32_t oemCode);
    // The host's zone matched by standard name and bias only; Europe/London without daylight saving when none.
    static Y4TimeZone matchLocalTimeZone();

    int32_t type;
    ExtraSetup extraSetup;

private:
    Y4String _noAddress;
};

}  // namespace Zorv
