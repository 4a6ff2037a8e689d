/*
 * Runs the every-class typed suite over system, user and account configuration types and shared
 * setup types such as masks, versions, categories and valid-value lists, each one as a separate
 * typed instance.
 */
#include "tests/Y4Common/SetupFieldsEveryClass.h"

namespace vantu::test {

using SystemClasses =
    ::testing::Types<PortDevice, Y4Mask, Y4RectangleMask, GeneralScheduleItem, Version, ConfigurationCategory,
                     ConfigurationCategory::Category, Y4SetupValidValue, Y4SetupValidValue::Value, SystemConfig,
                     SystemConfig::General, SystemConfig::Ntp, SystemConfig::Power, UserConfig, UserConfig::User,
                     UserConfig::UserGroup, AccountModification, AccountModification::GroupModification,
                     AccountModification::UserModification>;
INSTANTIATE_TYPED_TEST_SUITE_P(System, EveryClassTest, SystemClasses);

}  // namespace vantu::test
