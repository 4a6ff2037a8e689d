#pragma once

#include <list>
#include <vector>

#include "Y4Foundation/Y4String.h"

namespace Zorv {

// The host's IPv4 configuration as dotted-decimal texts, adapters in the order the host reports them. Each function
// empties its output first and returns false (output empty) when the configuration cannot be read.

// Every address of every adapter; true when there is at least one.
bool getIpAddresses(std::vector<Y4String>& addresses);
// The subnet mask of each of those addresses, in the same order.
bool getSubnetMasks(std::vector<Y4String>& masks);
// Every gateway of every adapter ("0.0.0.0" for an adapter without one).
bool getGateways(std::vector<Y4String>& gateways);
// The DNS servers; one empty text when none is configured.
bool getDnsServers(std::list<Y4String>& servers);
// The display name of an adapter from the registry; false (name unchanged) when the adapter has no connection key.
bool getConnectionName(Y4String& name, const Y4String& adapterName);

}  // namespace Zorv
