#pragma once
// The install mode chosen on the welcome page: read by the later pages and by the install flow.

#include <cstdint>

namespace Zorv {

inline constexpr int32_t kInstallModeInstall = 0;  // install or upgrade
inline constexpr int32_t kInstallModeRepair = 1;
inline constexpr int32_t kInstallModeRemove = 2;
inline constexpr int32_t kInstallModeNotChosen = 4;
inline int32_t InstallMode = kInstallModeNotChosen;

}  // namespace Zorv
