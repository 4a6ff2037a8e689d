/*
 * Tests the stored form of schedule classes. The cases cover a mode that chooses which item list
 * is written or read, simple items that keep some members out of storage, schedule items whose own
 * items precede the shared base items 253 to 255, and AlarmOutConfig's list order.
 */
#include <gtest/gtest.h>

#include "Y4Common/AlarmOutConfig.h"
#include "Y4Common/AudioAlarmConfig.h"
#include "Y4Common/RecordingConfig.h"
#include "tests/Y4Common/SetupTestUtil.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

using Schedule = RecordingConfig::Schedule;

TEST(RecordingConfigTest, ScheduleStoresTheListItsModeNames) {
    Schedule schedule;
    schedule.mode = 1;
    schedule.scheduleItems.resize(1);
    schedule.simpleItems.resize(1);
    // Every schedule item ends with these three base items, in this order, with these defaults.
    const std::vector<Item> base{U8(253, 255), U32(254, 0), U32(255, 0)};
    // Mode 1 writes only scheduleItems under id 2, mode 0 only simpleItems under id 3, and mode 2
    // writes neither list.
    EXPECT_BYTES(writtenAsPath(schedule), encode({P(1, {Bool(1, false), U8(4, 1), Objs(2, {base})})}));
    schedule.mode = 0;
    EXPECT_BYTES(writtenAsPath(schedule), encode({P(1, {Bool(1, false), U8(4, 0), Objs(3, {base})})}));
    schedule.mode = 2;
    EXPECT_BYTES(writtenAsPath(schedule), encode({P(1, {Bool(1, false), U8(4, 2)})}));

    // The reader goes by the mode it has just read.
    Schedule read;
    // Mode 1 is read first, so list 2 is taken and list 3 is skipped even though it is present.
    readPath(encode({P(1, {U8(4, 1), Objs(2, {base, base}), Objs(3, {base})})}), read);
    EXPECT_EQ(read.scheduleItems.size(), 2u);
    EXPECT_TRUE(read.simpleItems.empty());
}

TEST(RecordingConfigTest, SimpleScheduleItemNeverStoresItsOtherMembers) {
    Schedule::SimpleScheduleItem item;
    item.unsavedBytes[0] = 1;
    item.unsavedNumber = 5;
    item.item254 = 8;
    Schedule::SimpleScheduleItem read;
    readPath(writtenAsPath(item), read);
    EXPECT_EQ(read.item254, 8u);
    // Members outside storage come back at their defaults after a round trip: zero for the number,
    // and for the bytes the pattern 30, 2, 0 twice.
    EXPECT_EQ(read.unsavedNumber, 0u);
    EXPECT_EQ(std::vector<uint8_t>(read.unsavedBytes, read.unsavedBytes + 6),
              (std::vector<uint8_t>{30, 2, 0, 30, 2, 0}));
    // Copies carry them.
    const Schedule::SimpleScheduleItem copy(item);
    EXPECT_EQ(copy.unsavedBytes[0], 1);
}

TEST(RecordingConfigTest, ScheduleItemsWriteTheirOwnItemsBeforeTheBase) {
    AudioAlarmConfig::ScheduleItem audio;
    audio.settings.resize(1);
    EXPECT_BYTES(writtenAsPath(audio),
                 encode({P(1, {Bool(2, false), Objs(1, {{I32(1, -1)}}), U8(253, 255), U32(254, 0), U32(255, 0)})}));
    // A new setting made while reading starts at -1.
    AudioAlarmConfig::ScheduleItem read;
    // The count asks for two settings. Element id 2 is empty, so the first setting keeps its -1
    // start, and id 3 sets the second to 4.
    readPath(encode({P(1, {P(1, {U32(1, 2), P(2), P(3, {I32(1, 4)})})})}), read);
    ASSERT_EQ(read.settings.size(), 2u);
    EXPECT_EQ(read.settings[0].item1, -1);
    EXPECT_EQ(read.settings[1].item1, 4);

    AlarmOutConfig::ScheduleItem alarm;
    alarm.item1 = 3;
    readPath(encode({P(1, {U8(2, 1)})}), alarm);
    // The input holds only id 2, so item1 keeps its 3.
    EXPECT_EQ(alarm.item1, 3u);
}

TEST(RecordingConfigTest, AlarmOutWritesItsListsInTheOrder1_3_2) {
    AlarmOutConfig config;
    config.items.resize(1);
    config.scheduleItems.resize(1);
    EXPECT_BYTES(writtenAsPath(config),
                 encode({P(1, {U16(1, 0), Objs(3, {{U8(1, 0), Str(2, "")}}),
                               Objs(2, {{U32(1, 0), U8(2, 0), U8(253, 255), U32(254, 0), U32(255, 0)}})})}));
}
