#pragma once

// Shell link (.lnk) files for tests, written field by field from the public Shell Link binary format: header, an
// optional item id list, an optional link info with a local base path (8-bit, and UTF-16 when asked) and optional
// string data (name, relative path).

#include <optional>
#include <string>

namespace vantu::test {

struct ShellLinkSpec {
    std::optional<std::string> itemIdList;          // raw bytes of the id list (its size is written before it)
    std::optional<std::string> localBasePath;       // 8-bit local base path of the link info
    std::optional<std::u16string> unicodeBasePath;  // adds the Unicode offsets to the link info
    std::optional<std::u16string> name;
    std::optional<std::u16string> relativePath;
    bool unicodeStrings = true;  // IsUnicode: string data in UTF-16
};

std::string shellLinkBytes(const ShellLinkSpec& spec);

}  // namespace vantu::test
