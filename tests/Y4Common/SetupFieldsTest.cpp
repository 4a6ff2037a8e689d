#include <gtest/gtest.h>

#include "Y4Common/ConfigurationSet.h"
#include "Y4Common/SetupFields.h"
#include "tests/Y4Common/SetupTestUtil.h"
#include "tests/Y4Foundation/ArchiveFixtures.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

// The line check: a member must have the width and kind of its item type.
static_assert(setup::fits<Y4Archive::UINT32, int32_t>());
static_assert(setup::fits<Y4Archive::UINT8, uint8_t>());
static_assert(!setup::fits<Y4Archive::UINT16, uint32_t>());
static_assert(!setup::fits<Y4Archive::UINT8, bool>());
static_assert(!setup::fits<Y4Archive::INT32, float>());
static_assert(!setup::fits<Y4Archive::BOOL, uint8_t>());

TEST(SetupFieldsTest, TreeEncoderReproducesTheHandWrittenArchive) {
    const std::vector<Item> root{
        Bool(1, true),
        I8(2, -2),
        U8(3, 200),
        I16(4, -300),
        U16(5, 60000),
        I32(6, -100000),
        U32(7, 3000000000u),
        I64(8, -5000000000),
        U64(9, 0x0102030405060708ull),
        F32(10, 1.5f),
        F64(11, -2.25),
        Bin(12, {'h', 'e', 'l', 'l', 'o'}),
        P(13, {U16(1, 3), P(2, {I32(1, 7)})}),
        Arr<uint16_t>(14, {1, 2, 65535}),
        Objs(15, {{U8(1, 10)}, {U8(1, 20)}}),
    };
    EXPECT_BYTES(encode(root), readHexFixture("archive/every-item.hex"));
}

// ---- Properties over every class through its field list ----

using AllClasses = ::testing::Types<
    PortDevice, Y4Mask, Y4RectangleMask, GeneralScheduleItem, Version, ConfigurationCategory,
    ConfigurationCategory::Category, Y4SetupValidValue, Y4SetupValidValue::Value, SystemConfig, SystemConfig::General,
    SystemConfig::Ntp, SystemConfig::Power, UserConfig, UserConfig::User, UserConfig::UserGroup, AccountModification,
    AccountModification::GroupModification, AccountModification::UserModification, CameraConfig, CameraConfig::General,
    CameraConfig::Ptz, VideoConfig, VideoConfig::Camera, VideoConfig::Streaming, VideoConfig::Streaming::StreamConfig,
    VideoConfig::Webcasting, VideoConfig::Mat, VideoConfig::PrivacyMask, VideoConfig::PrivacyMask::PrivacyMaskItem,
    EventConfig, EventConfig::ActionToTake, EventConfig::AlarmIn, EventConfig::AlarmIn::AlarmInItem,
    EventConfig::Motion, EventConfig::Motion::MotionItem, EventConfig::VideoLoss, EventConfig::VideoLoss::VideoLossItem,
    EventConfig::VideoBlind, EventConfig::VideoBlind::VideoBlindItem, EventConfig::TextIn,
    EventConfig::TextIn::TextInItem, EventConfig::TextIn::TextInItem::TextInSetup, EventConfig::System,
    EventConfig::System::RecordCheckSchedule, EventConfig::Audio, EventConfig::Audio::AudioItem, EventConfig::TripZone,
    EventConfig::TripZone::TripZoneItem, EventConfig::Tampering, EventConfig::Tampering::TamperingItem,
    EventConfig::NotificationSchedule, EventConfig::NotificationSchedule::ScheduleItem, RecordingConfig,
    RecordingConfig::General, RecordingConfig::Schedule, RecordingConfig::Schedule::Setting,
    RecordingConfig::Schedule::ScheduleItem, RecordingConfig::Schedule::SimpleScheduleItem, RecordingConfig::PreEvent,
    RecordingConfig::PreEvent::PreEventItem, RecordingConfig::SDRecording, AudioAlarmConfig, AudioAlarmConfig::Setting,
    AudioAlarmConfig::ScheduleItem, AudioConfig, AudioConfig::AudioIn, AudioConfig::AudioOut, AlarmOutConfig,
    AlarmOutConfig::AlarmOutItem, AlarmOutConfig::ScheduleItem, DisplayConfig, RemoteControlConfig, NetworkConfig,
    NetworkConfig::Common, NetworkConfig::Lan, NetworkConfig::Lan::NetworkInterface, NetworkConfig::Modem,
    NetworkConfig::Pirse, NetworkConfig::Harbrink, NetworkConfig::CallbackServer, NetworkConfig::Ddns,
    NetworkConfig::Dashboard, NetworkConfig::Rtsp, NetworkConfig::IpFiltering,
    NetworkConfig::IpFiltering::IpAddressGroup, NetworkConfig::Onvif, NetworkConfig::IEEE8021x, NetworkConfig::Mail,
    NetworkConfig::UpgradeServer, NetworkConfig::UpgradeServer::Host, NetworkConfig::Ftp, NetworkConfig::Ftp::Server,
    NetworkConfig::MasterSlave, NetworkConfig::Sns, NetworkConfig::Sns::SnsItem, NetworkConfig::Sevlink,
    NetworkConfig::ImageTransfer, NetworkConfig::Texting, NetworkConfig::Texting::TextingItem, NetworkConfig::Gps>;

template <class T>
class EveryClassTest : public ::testing::Test {};
TYPED_TEST_SUITE(EveryClassTest, AllClasses);

// Readers that change members on an empty PATH, as their older forms require (each has cases of its own).
template <class T>
constexpr bool emptyPathChanges =
    std::is_same_v<T, CameraConfig::Ptz> || std::is_same_v<T, VideoConfig::Streaming> ||
    std::is_same_v<T, EventConfig::Audio> || std::is_same_v<T, EventConfig::Motion::MotionItem>;

template <class T>
T filledObject() {
    T object;
    linkAll(object);
    setup::Filler filler;
    setup::valueFill(object, filler);
    return object;
}

TYPED_TEST(EveryClassTest, FilledValuesRoundTripIntoADefaultObject) {
    const TypeParam filled = filledObject<TypeParam>();
    TypeParam fresh;
    linkAll(fresh);
    // Every line of the list holds a value other than its default (lines under a condition that is off excepted).
    size_t unchanged = 0;
    std::apply([&](const auto&... f) { ((unchanged += f.equal(filled, fresh) ? 1 : 0), ...); }, TypeParam::fields());
    if constexpr (!std::is_same_v<TypeParam, RecordingConfig::Schedule>) {
        EXPECT_EQ(unchanged, 0u) << setup::dump(filled);
    }

    readPath(writtenAsPath(filled), fresh);
    EXPECT_TRUE(setup::valueEqual(filled, fresh)) << "written:\n"
                                                  << setup::dump(filled) << "read:\n"
                                                  << setup::dump(fresh);

    const TypeParam copy(filled);
    EXPECT_TRUE(setup::valueEqual(filled, copy));
}

TYPED_TEST(EveryClassTest, EmptyPathLeavesAFilledObjectUnchanged) {
    if constexpr (!emptyPathChanges<TypeParam>) {
        TypeParam object = filledObject<TypeParam>();
        const TypeParam before(object);
        readPath(encode({P(1)}), object);
        EXPECT_TRUE(setup::valueEqual(before, object)) << setup::dump(object);
    }
}

TYPED_TEST(EveryClassTest, UnlinkedCategoryWritesNothing) {
    if constexpr (std::is_base_of_v<BaseConfig, TypeParam>) {
        TypeParam object = filledObject<TypeParam>();
        object.categoryEntry = nullptr;
        const bool hasSubKinds =
            !std::is_same_v<TypeParam, UserConfig> && !std::is_same_v<TypeParam, AccountModification> &&
            !std::is_same_v<TypeParam, AudioAlarmConfig> && !std::is_same_v<TypeParam, AudioConfig> &&
            !std::is_same_v<TypeParam, AlarmOutConfig> && !std::is_same_v<TypeParam, DisplayConfig> &&
            !std::is_same_v<TypeParam, RemoteControlConfig>;
        // Categories without sub-kinds store their items whatever their entry holds.
        EXPECT_EQ(writtenAsPath(object) == encode({P(1)}), hasSubKinds);
    }
}
