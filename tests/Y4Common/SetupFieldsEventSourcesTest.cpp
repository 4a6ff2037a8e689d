/*
 * Runs the shared every-class property tests on EventConfig itself and its alarm-in, motion, video
 * loss, video blind and text-in classes with their nested items.
 */
#include "tests/Y4Common/SetupFieldsEveryClass.h"

namespace vantu::test {

using EventSourcesClasses =
    ::testing::Types<EventConfig, EventConfig::ActionToTake, EventConfig::AlarmIn, EventConfig::AlarmIn::AlarmInItem,
                     EventConfig::Motion, EventConfig::Motion::MotionItem, EventConfig::VideoLoss,
                     EventConfig::VideoLoss::VideoLossItem, EventConfig::VideoBlind,
                     EventConfig::VideoBlind::VideoBlindItem, EventConfig::TextIn, EventConfig::TextIn::TextInItem,
                     EventConfig::TextIn::TextInItem::TextInSetup>;
// Registers these types with the suite declared in SetupFieldsEveryClass.h.
INSTANTIATE_TYPED_TEST_SUITE_P(EventSources, EveryClassTest, EventSourcesClasses);

}  // namespace vantu::test
