/*
 * Instantiates the shared every-class typed suite for the network sub-configurations outside the
 * services group, nested host, server and item types included, so each listed type runs every test
 * that suite defines.
 */
#include "tests/Y4Common/SetupFieldsEveryClass.h"

namespace vantu::test {

using NetworkOthersClasses =
    ::testing::Types<NetworkConfig::Onvif, NetworkConfig::IEEE8021x, NetworkConfig::Mail, NetworkConfig::UpgradeServer,
                     NetworkConfig::UpgradeServer::Host, NetworkConfig::Ftp, NetworkConfig::Ftp::Server,
                     NetworkConfig::MasterSlave, NetworkConfig::Sns, NetworkConfig::Sns::SnsItem,
                     NetworkConfig::Sevlink, NetworkConfig::ImageTransfer, NetworkConfig::Texting,
                     NetworkConfig::Texting::TextingItem, NetworkConfig::Gps>;
INSTANTIATE_TYPED_TEST_SUITE_P(NetworkOthers, EveryClassTest, NetworkOthersClasses);

}  // namespace vantu::test
