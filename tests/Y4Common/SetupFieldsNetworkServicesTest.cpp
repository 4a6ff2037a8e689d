/*
 * Runs the every-class typed suite over the top-level network configuration and its service and
 * interface members, nested types such as the network interface and the IP address group included,
 * each as its own typed instance.
 */
#include "tests/Y4Common/SetupFieldsEveryClass.h"

namespace vantu::test {

using NetworkServicesClasses =
    ::testing::Types<NetworkConfig, NetworkConfig::Common, NetworkConfig::Lan, NetworkConfig::Lan::NetworkInterface,
                     NetworkConfig::Modem, NetworkConfig::Pirse, NetworkConfig::Harbrink, NetworkConfig::CallbackServer,
                     NetworkConfig::Ddns, NetworkConfig::Dashboard, NetworkConfig::Rtsp, NetworkConfig::IpFiltering,
                     NetworkConfig::IpFiltering::IpAddressGroup>;
INSTANTIATE_TYPED_TEST_SUITE_P(NetworkServices, EveryClassTest, NetworkServicesClasses);

}  // namespace vantu::test
