/*
 * Runs the shared every-class property tests on the event configuration's system, audio, trip
 * zone, tampering and notification classes.
 */
#include "tests/Y4Common/SetupFieldsEveryClass.h"

namespace vantu::test {

using EventOthersClasses =
    ::testing::Types<EventConfig::System, EventConfig::System::RecordCheckSchedule, EventConfig::Audio,
                     EventConfig::Audio::AudioItem, EventConfig::TripZone, EventConfig::TripZone::TripZoneItem,
                     EventConfig::Tampering, EventConfig::Tampering::TamperingItem, EventConfig::NotificationSchedule,
                     EventConfig::NotificationSchedule::ScheduleItem>;
// Kept in its own file so each group compiles separately.
INSTANTIATE_TYPED_TEST_SUITE_P(EventOthers, EveryClassTest, EventOthersClasses);

}  // namespace vantu::test
