#pragma once

#include <cstdint>

namespace Zorv {

// Package, program, executable and service names of the suite, by row.
inline constexpr int kComponentNameCount = 63;
extern const char16_t* const componentNames[kComponentNameCount];
// The uninstaller's copy: the same rows and four more (63 marks the install folder itself, 64-66 its sub-folders).
inline constexpr int kUninstallerComponentNameCount = 67;
extern const char16_t* const uninstallerComponentNames[kUninstallerComponentNameCount];
// The row of the client program, D4Uzidiv, in both tables.
inline constexpr int kRowD4Uzidiv = 48;

// One bit per package of the suite.
using ComponentMask = uint32_t;

enum ComponentBit : ComponentMask {
    kVantu = 0x1,
    kKorvaneService = 0x2,
    kTessikService = 0x4,
    kVantuClient = 0x8,
    kDurnelService = 0x10,
    kNuvarreService = 0x20,
    kHelgrinService = 0x40,
    kOrvathService = 0x80,
    kKorvaneFailoverService = 0x100,
    kTessikFailoverService = 0x200,
    kTessikRedundantService = 0x400,
    kBrevinService = 0x800,
    kDurnelFailoverService = 0x1000,
    kKelsapService = 0x2000,
    kDorvikService = 0x4000,
    kDorvikAgent = 0x8000,
    kOBRI = 0x10000,
    kDorvikFailoverService = 0x20000,
};

// The component-name row of a package bit; -1 for anything but a single known bit.
int componentRowOfBit(ComponentMask bit);

}  // namespace Zorv
