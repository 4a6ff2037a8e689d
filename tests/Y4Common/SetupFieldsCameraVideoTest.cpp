/*
 * Runs the shared every-class property tests on the camera and video setup classes and their
 * nested item types.
 */
#include "tests/Y4Common/SetupFieldsEveryClass.h"

namespace vantu::test {

using CameraVideoClasses =
    ::testing::Types<CameraConfig, CameraConfig::General, CameraConfig::Ptz, VideoConfig, VideoConfig::Camera,
                     VideoConfig::Streaming, VideoConfig::Streaming::StreamConfig, VideoConfig::Webcasting,
                     VideoConfig::Mat, VideoConfig::PrivacyMask, VideoConfig::PrivacyMask::PrivacyMaskItem>;
// The instantiation name prefixes each test so failures show which group failed.
INSTANTIATE_TYPED_TEST_SUITE_P(CameraVideo, EveryClassTest, CameraVideoClasses);

}  // namespace vantu::test
