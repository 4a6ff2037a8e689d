// The archive operations of every setup class with a field list (see ZORV_SETUP_ARCHIVE_FORM), compiled once.

#include "Y4Common/AccountModification.h"
#include "Y4Common/AlarmOutConfig.h"
#include "Y4Common/AudioAlarmConfig.h"
#include "Y4Common/AudioConfig.h"
#include "Y4Common/CameraConfig.h"
#include "Y4Common/ConfigurationCategory.h"
#include "Y4Common/DisplayConfig.h"
#include "Y4Common/EventConfig.h"
#include "Y4Common/GeneralScheduleItem.h"
#include "Y4Common/NetworkConfig.h"
#include "Y4Common/PortDevice.h"
#include "Y4Common/RecordingConfig.h"
#include "Y4Common/RemoteControlConfig.h"
#include "Y4Common/SystemConfig.h"
#include "Y4Common/UserConfig.h"
#include "Y4Common/Version.h"
#include "Y4Common/VideoConfig.h"
#include "Y4Common/Y4Mask.h"
#include "Y4Common/Y4RectangleMask.h"
#include "Y4Common/Y4SetupValidValue.h"

namespace Zorv {

// Gathers the archive operations of the setup classes into one translation unit, one
// ZORV_SETUP_ARCHIVE_FORM_OF line per class. Nested classes are listed before the class that holds
// them. Each listed class also supplies a static fields() tuple that pairs archive item numbers
// with its members. A class that uses ZORV_SETUP_ARCHIVE_FORM in its body needs a matching line
// here and an include of its header. VideoConfig::Streaming has no line because it defines
// writeToArchive and readFromArchive itself in VideoConfig.cpp. VideoConfig::Webcasting has no
// line because it declares neither.
ZORV_SETUP_ARCHIVE_FORM_OF(AccountModification::GroupModification)
ZORV_SETUP_ARCHIVE_FORM_OF(AccountModification::UserModification)
ZORV_SETUP_ARCHIVE_FORM_OF(AccountModification)
ZORV_SETUP_ARCHIVE_FORM_OF(AlarmOutConfig::AlarmOutItem)
ZORV_SETUP_ARCHIVE_FORM_OF(AlarmOutConfig::ScheduleItem)
ZORV_SETUP_ARCHIVE_FORM_OF(AlarmOutConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(AudioAlarmConfig::Setting)
ZORV_SETUP_ARCHIVE_FORM_OF(AudioAlarmConfig::ScheduleItem)
ZORV_SETUP_ARCHIVE_FORM_OF(AudioAlarmConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(AudioConfig::AudioIn)
ZORV_SETUP_ARCHIVE_FORM_OF(AudioConfig::AudioOut)
ZORV_SETUP_ARCHIVE_FORM_OF(AudioConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(CameraConfig::General)
ZORV_SETUP_ARCHIVE_FORM_OF(CameraConfig::Ptz)
ZORV_SETUP_ARCHIVE_FORM_OF(CameraConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(ConfigurationCategory::Category)
ZORV_SETUP_ARCHIVE_FORM_OF(ConfigurationCategory)
ZORV_SETUP_ARCHIVE_FORM_OF(DisplayConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::ActionToTake)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::AlarmIn::AlarmInItem)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::AlarmIn)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::Motion::MotionItem)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::Motion)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::VideoLoss::VideoLossItem)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::VideoLoss)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::VideoBlind::VideoBlindItem)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::VideoBlind)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::TextIn::TextInItem::TextInSetup)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::TextIn::TextInItem)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::TextIn)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::System::RecordCheckSchedule)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::System)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::Audio::AudioItem)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::Audio)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::TripZone::TripZoneItem)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::TripZone)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::Tampering::TamperingItem)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::Tampering)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::NotificationSchedule::ScheduleItem)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig::NotificationSchedule)
ZORV_SETUP_ARCHIVE_FORM_OF(EventConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(GeneralScheduleItem)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Common)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Lan::NetworkInterface)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Lan)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Pirse)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Harbrink)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::CallbackServer)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Ddns)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Dashboard)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Rtsp)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::IpFiltering::IpAddressGroup)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::IpFiltering)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Onvif)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::IEEE8021x)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Mail)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::UpgradeServer::Host)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::UpgradeServer)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Ftp::Server)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Ftp)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::MasterSlave)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Sns::SnsItem)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Sns)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Sevlink)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::ImageTransfer)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Texting::TextingItem)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Texting)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig::Gps)
ZORV_SETUP_ARCHIVE_FORM_OF(NetworkConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(PortDevice)
ZORV_SETUP_ARCHIVE_FORM_OF(RecordingConfig::General)
ZORV_SETUP_ARCHIVE_FORM_OF(RecordingConfig::Schedule::Setting)
ZORV_SETUP_ARCHIVE_FORM_OF(RecordingConfig::Schedule::ScheduleItem)
ZORV_SETUP_ARCHIVE_FORM_OF(RecordingConfig::Schedule::SimpleScheduleItem)
ZORV_SETUP_ARCHIVE_FORM_OF(RecordingConfig::Schedule)
ZORV_SETUP_ARCHIVE_FORM_OF(RecordingConfig::PreEvent::PreEventItem)
ZORV_SETUP_ARCHIVE_FORM_OF(RecordingConfig::PreEvent)
ZORV_SETUP_ARCHIVE_FORM_OF(RecordingConfig::SDRecording)
ZORV_SETUP_ARCHIVE_FORM_OF(RecordingConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(RemoteControlConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(SystemConfig::General)
ZORV_SETUP_ARCHIVE_FORM_OF(SystemConfig::Ntp)
ZORV_SETUP_ARCHIVE_FORM_OF(SystemConfig::Power)
ZORV_SETUP_ARCHIVE_FORM_OF(SystemConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(UserConfig::User)
ZORV_SETUP_ARCHIVE_FORM_OF(UserConfig::UserGroup)
ZORV_SETUP_ARCHIVE_FORM_OF(UserConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(Version)
ZORV_SETUP_ARCHIVE_FORM_OF(VideoConfig::Camera)
ZORV_SETUP_ARCHIVE_FORM_OF(VideoConfig::Streaming::StreamConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(VideoConfig::Mat)
ZORV_SETUP_ARCHIVE_FORM_OF(VideoConfig::PrivacyMask::PrivacyMaskItem)
ZORV_SETUP_ARCHIVE_FORM_OF(VideoConfig::PrivacyMask)
ZORV_SETUP_ARCHIVE_FORM_OF(VideoConfig)
ZORV_SETUP_ARCHIVE_FORM_OF(Y4Mask)
ZORV_SETUP_ARCHIVE_FORM_OF(Y4RectangleMask)
ZORV_SETUP_ARCHIVE_FORM_OF(Y4SetupValidValue::Value)
ZORV_SETUP_ARCHIVE_FORM_OF(Y4SetupValidValue)

}  // namespace Zorv
