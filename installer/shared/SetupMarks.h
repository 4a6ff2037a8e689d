#pragma once
// The named mutexes by which the setup programs see each other on a machine. Each program holds its own for as long
// as it runs and refuses to start while the other's is held: an install and a removal never act on the product at
// the same time. The removal that Install's Remove runs and waits for is let through by the third mark, which
// Install holds only while it waits.

namespace Zorv {

inline constexpr char16_t kInstallerMutex[] = u"Global\\VantuSetup";
inline constexpr char16_t kUninstallerMutex[] = u"__OKAL_UNINSTALLER__";
inline constexpr char16_t kRemovalByInstallerMutex[] = u"Global\\VantuSetupRemoval";

// True when a program of this machine holds the named mark now.
bool setupMarkHeld(const char16_t* name);

}  // namespace Zorv
