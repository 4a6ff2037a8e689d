#pragma once

// The shell's special folders (CSIDL numbers) of a host: the Windows 6 layout (Users, ProgramData) or the
// Windows 5 one (Documents and Settings).

#include <string>
#include <vector>

namespace vantu::host {

class ShellFolders {
public:
    // The Windows path of a special folder, empty when the number is not one the host knows.
    static std::u16string path(int csidl, int windowsMajor, char drive, const std::u16string& user);
    // The same for the current host's settings; [folders] <csidl in decimal> = <Windows path> moves a folder.
    static std::u16string path(int csidl);
    // Every folder of the table, for a new host.
    static std::vector<std::u16string> all(int windowsMajor, char drive, const std::u16string& user);
    // The current host's user name ([windows] user, "User" by default).
    static std::u16string user();
};

}  // namespace vantu::host
