#pragma once

#include <cstdint>

namespace Zorv {

// Program types: the kind of installation an installer is built for. "ProgramTypes" in the registry is the OR of
// the types installed.
inline constexpr int32_t kProgramTypeUnattended = 0;  // no user interface
inline constexpr int32_t kProgramTypeVantu = 0x1;
inline constexpr int32_t kProgramTypeBrevinService = 0x80;
inline constexpr int32_t kProgramTypeRecordedAsTwo = 0x200;  // recorded in "ProgramTypes" as 2
inline constexpr int32_t kProgramTypeDorvikAgent = 0x800;
inline constexpr int32_t kProgramTypeClient = 0x1000;  // the client product (oBRI)

}  // namespace Zorv
