/*
 * Runs the every-class typed suite over recording, audio alarm, audio, alarm-output, display and
 * remote-control configuration classes and their nested schedule, setting and item types, so each
 * one gets the same generic checks.
 */
#include "tests/Y4Common/SetupFieldsEveryClass.h"

namespace vantu::test {

using RecordingAudioClasses = ::testing::Types<
    RecordingConfig, RecordingConfig::General, RecordingConfig::Schedule, RecordingConfig::Schedule::Setting,
    RecordingConfig::Schedule::ScheduleItem, RecordingConfig::Schedule::SimpleScheduleItem, RecordingConfig::PreEvent,
    RecordingConfig::PreEvent::PreEventItem, RecordingConfig::SDRecording, AudioAlarmConfig, AudioAlarmConfig::Setting,
    AudioAlarmConfig::ScheduleItem, AudioConfig, AudioConfig::AudioIn, AudioConfig::AudioOut, AlarmOutConfig,
    AlarmOutConfig::AlarmOutItem, AlarmOutConfig::ScheduleItem, DisplayConfig, RemoteControlConfig>;
INSTANTIATE_TYPED_TEST_SUITE_P(RecordingAudio, EveryClassTest, RecordingAudioClasses);

}  // namespace vantu::test
