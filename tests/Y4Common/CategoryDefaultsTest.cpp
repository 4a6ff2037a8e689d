// Every category and sub-kind at its defaults, against its tree spelled from the item tables.

#include <gtest/gtest.h>

#include <functional>

#include "Y4Common/ConfigurationSet.h"
#include "tests/Y4Common/DefaultTrees.h"
#include "tests/Y4Common/SetupTestUtil.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

namespace {

// One row: a label for SCOPED_TRACE, a function that produces the bytes a default object writes,
// and the items its tree should hold inside path item 1.
struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> written;
    std::vector<Item> items;
};

// Wraps writtenAsPath of a default-constructed T in a function, so each row's encoding runs inside
// the loop under its own trace.
template <class T>
std::function<std::vector<uint8_t>()> defaultOf() {
    return [] { return writtenAsPath(T()); };
}

// Video camera defaults: 23 items with ids 1 to 23 in order, all zero.
std::vector<Item> videoCameraItems() {
    return {U8(1, 0),  U8(2, 0),   I32(3, 0),  U8(4, 0),   U32(5, 0),  U32(6, 0), U8(7, 0),  U8(8, 0),
            U8(9, 0),  U8(10, 0),  F32(11, 0), F32(12, 0), I32(13, 0), U8(14, 0), U8(15, 0), U8(16, 0),
            U8(17, 0), U32(18, 0), U32(19, 0), U8(20, 0),  U8(21, 0),  U8(22, 0), U8(23, 0)};
}

// Event system defaults. Item 1 is zero, and most other ids hold action trees. Ids 10, 13 and 16
// hold 50, id 15 holds zero and id 22 is false, while ids 6 and 8 are absent.
std::vector<Item> eventSystemItems() {
    // a(id) builds item id as a nested tree of the default action items.
    const auto a = [](uint8_t id) { return P(id, actionItems()); };
    return {U16(1, 0), a(2),       a(3),  a(4),  a(5),  a(7),  a(9),  U8(10, 50),      a(11), a(12), U8(13, 50), a(14),
            U8(15, 0), U8(16, 50), a(17), a(18), a(19), a(20), a(21), Bool(22, false), a(23)};
}

}  // namespace

TEST(CategoryDefaultsTest, DefaultTreesMatchTheItemTables) {
    using EC = EventConfig;
    using RC = RecordingConfig;
    // The bytes are compared exactly, so each list must follow the written order, which is not
    // always id order (StreamConfig's item 8 starts with id 200). Ids may also start high or skip
    // values. A row with an empty list still expects path item 1, with nothing inside it.
    const std::vector<Case> cases = {
        {"System General", defaultOf<SystemConfig::General>(), systemGeneralItems()},
        {"System Ntp", defaultOf<SystemConfig::Ntp>(), ntpItems()},
        {"System Power", defaultOf<SystemConfig::Power>(), {Bool(1, false)}},
        {"User", defaultOf<UserConfig>(), {}},
        {"UserConfig::User",
         defaultOf<UserConfig::User>(),
         {U32(1, 0xffffffff), Str(2, ""), Str(3, ""), Bool(4, false)}},
        {"UserConfig::UserGroup", defaultOf<UserConfig::UserGroup>(), {U32(1, 0xffffffff), Str(2, "")}},
        {"AccountModification", defaultOf<AccountModification>(), {}},
        {"Camera General", defaultOf<CameraConfig::General>(), {}},
        {"Camera Ptz",
         defaultOf<CameraConfig::Ptz>(),
         {U8(3, 0), U8(4, 5), U8(5, 8), U8(6, 1), U8(7, 0), P(10, portItems())}},
        {"Video Camera", defaultOf<VideoConfig::Camera>(), videoCameraItems()},
        {"Video Streaming", defaultOf<VideoConfig::Streaming>(), {U32(13, 0), U32(14, 0), U32(15, 0), U32(16, 0)}},
        {"Video Webcasting", defaultOf<VideoConfig::Webcasting>(), {}},
        {"Video Mat", defaultOf<VideoConfig::Mat>(), {U8(1, 0), U32(2, 0), U32(3, 0)}},
        {"Video PrivacyMask",
         defaultOf<VideoConfig::PrivacyMask>(),
         {U32(2, 0), U32(3, 0), U32(4, 0), U16(5, 0), U16(6, 0)}},
        {"StreamConfig",
         defaultOf<VideoConfig::Streaming::StreamConfig>(),
         {Bool(1, false), Bool(2, false), U8(3, 0), U8(4, 0), U8(5, 0), U8(6, 0), U8(7, 0),
          P(8, {U8(200, 0), Str(5, ""), U32(1, 0), U32(2, 0), U32(3, 0), U32(4, 0)}), U16(9, 0), U16(10, 0), U8(11, 0),
          U32(12, 0)}},
        {"Event AlarmIn", defaultOf<EC::AlarmIn>(), {I8(2, -1)}},
        {"Event Motion",
         defaultOf<EC::Motion>(),
         {U16(1, 0), U16(2, 0), U16(3, 0), U16(4, 0), Bool(5, false), I32(6, -1), U32(7, 0), U32(8, 0)}},
        {"Event VideoLoss", defaultOf<EC::VideoLoss>(), {Bool(2, false), U32(3, 0), U32(4, 0), U16(5, 0)}},
        {"VideoLossItem", defaultOf<EC::VideoLoss::VideoLossItem>(), {F32(1, 0.1f), P(2, actionItems())}},
        {"Event VideoBlind", defaultOf<EC::VideoBlind>(), {Bool(2, false), U32(3, 0), U32(4, 0)}},
        {"VideoBlindItem",
         defaultOf<EC::VideoBlind::VideoBlindItem>(),
         {Bool(5, false), U8(1, 1), U8(2, 1), I16(3, 0), P(4, actionItems())}},
        {"Event TextIn", defaultOf<EC::TextIn>(), {}},
        {"TextInItem",
         defaultOf<EC::TextIn::TextInItem>(),
         {P(1, {P(1, portItems()), U8(2, 1), Bool(3, false), Str(4, ""), Str(5, ""), U8(6, 0), Str(7, ""),
                Bool(9, false), Str(8, ""), U32(10, 0x3419f7d)}),
          Str(2, ""), P(3, actionItems())}},
        {"Event System", defaultOf<EC::System>(), eventSystemItems()},
        {"RecordCheckSchedule",
         defaultOf<EC::System::RecordCheckSchedule>(),
         {U8(1, 255), U32(2, 0), U32(3, 0), U16(4, 0)}},
        {"Event Audio", defaultOf<EC::Audio>(), {}},
        {"Event TripZone", defaultOf<EC::TripZone>(), {I32(1, -1), U32(2, 0), U32(3, 0), U16(5, 0), U16(6, 0)}},
        {"TripZoneItem",
         defaultOf<EC::TripZone::TripZoneItem>(),
         {Bool(1, false), U32(2, 1), U32(3, 1), Bool(4, false), P(6, actionItems()), U8(7, 0)}},
        {"Event Tampering", defaultOf<EC::Tampering>(), {Bool(2, false), U32(3, 0), U32(4, 0)}},
        {"TamperingItem",
         defaultOf<EC::Tampering::TamperingItem>(),
         {Bool(1, false), U8(2, 1), I16(3, -1), P(4, actionItems())}},
        {"Event NotificationSchedule", defaultOf<EC::NotificationSchedule>(), {}},
        {"NotificationSchedule item",
         defaultOf<EC::NotificationSchedule::ScheduleItem>(),
         {P(1, actionItems()), U8(253, 255), U32(254, 0), U32(255, 0)}},
        {"Recording General",
         defaultOf<RC::General>(),
         {Bool(1, false), U16(2, 0), Bool(3, false), U16(4, 0), U16(5, 0), Bool(6, false), Bool(7, false), U8(8, 0),
          U8(9, 0), U8(10, 0), U8(11, 0), U8(12, 0)}},
        {"Recording Schedule", defaultOf<RC::Schedule>(), {Bool(1, false), U8(4, 0)}},
        {"Recording PreEvent", defaultOf<RC::PreEvent>(), {}},
        {"Recording SDRecording",
         defaultOf<RC::SDRecording>(),
         {Bool(1, false), Bool(2, false), U32(3, 0), U32(4, 0), U8(6, 0), U8(7, 0), U8(8, 0), U8(9, 0)}},
        {"AudioAlarm", defaultOf<AudioAlarmConfig>(), {}},
        {"AudioAlarm ScheduleItem",
         defaultOf<AudioAlarmConfig::ScheduleItem>(),
         {Bool(2, false), U8(253, 255), U32(254, 0), U32(255, 0)}},
        {"Audio", defaultOf<AudioConfig>(), {U16(1, 0)}},
        {"AlarmOut", defaultOf<AlarmOutConfig>(), {U16(1, 0)}},
        {"Display", defaultOf<DisplayConfig>(), {U16(3, 0), U8(4, 0), U16(5, 0), Bool(6, false), U8(7, 0), U16(8, 0)}},
        {"RemoteControl", defaultOf<RemoteControlConfig>(), {U8(1, 0), P(2, portItems())}},
        {"Network Common", defaultOf<NetworkConfig::Common>(), commonItems()},
        {"Network Lan", defaultOf<NetworkConfig::Lan>(), {}},
        {"Network Modem", defaultOf<NetworkConfig::Modem>(), {}},
        {"Network Harbrink", defaultOf<NetworkConfig::Harbrink>(), {Bool(1, false), U32(2, 0), Bool(3, false)}},
        {"Network CallbackServer", defaultOf<NetworkConfig::CallbackServer>(), {Bool(1, false), U32(3, 0), U16(5, 30)}},
        {"Network Texting", defaultOf<NetworkConfig::Texting>(), {Bool(2, false)}},
        {"Network Gps",
         defaultOf<NetworkConfig::Gps>(),
         {P(1, portItems()), Bool(2, false), Bool(3, false), U8(4, 1), U32(5, 0)}},
        {"Network IpFiltering",
         defaultOf<NetworkConfig::IpFiltering>(),
         {Bool(1, false), U8(2, 0), U8(3, 0), U8(4, 0), P(5), P(6)}},
        {"UpgradeServer Host",
         defaultOf<NetworkConfig::UpgradeServer::Host>(),
         {Str(1, ""), U32(2, 0), Bool(3, false)}},
    };
    // Each row's output is compared byte for byte with its items wrapped in path item 1.
    for (const Case& c : cases) {
        // All rows share one expectation, so the label identifies the row that failed.
        SCOPED_TRACE(c.name);
        EXPECT_BYTES(c.written(), encode({P(1, c.items)}));
    }
}

TEST(CategoryDefaultsTest, ServiceNetworkSubConfigsAtDefaults) {
    NetworkConfig network;
    // Only the listed sub-configs are written, in the entry's order rather than by id: 16 comes
    // before 14.
    const auto entry = entryOf({1, 2, 4, 13, 16, 14});
    network.categoryEntry = entry.get();
    // At its defaults sub-config 2 is an empty path item.
    EXPECT_BYTES(writtenAsPath(network),
                 encode({P(1, {P(1, commonItems()), P(2), P(4, pirseItems()), P(13, upgradeServerItems()),
                               P(16, masterSlaveItems()), P(14, mailItems())})}));
}
