#pragma once

// Reader of shell link (.lnk) files in the public Shell Link binary format: the header (size 0x4C and the shell
// link class id checked), the item id list (skipped), the link info (local base path and common path suffix, the
// Unicode forms when present) and the relative path string. Every size and offset is checked against the file, so
// a damaged or truncated file is refused, never read past its end.

#include <string>
#include <string_view>

namespace vantu::host {

struct ShellLinkData {
    // The target from the link info ("C:\Program Files\x.exe"); empty when the link has none.
    std::u16string localPath;
    // The relative path string ("..\x.exe"), relative to the folder of the link; empty when absent.
    std::u16string relativePath;
};

// False when the bytes are not a well-formed shell link.
bool parseShellLink(std::string_view bytes, ShellLinkData& link);

}  // namespace vantu::host
