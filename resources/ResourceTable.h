#pragma once
// The resources embedded into the programs at build time (files under resources/data).

#include <cstddef>
#include <string_view>

namespace vantu::res {

struct Entry {
    const char* path;  // "<module>/<type>/<name>.<ext>", module "Install", "Uninstall" or "common"
    const unsigned char* data;
    size_t size;
};

const Entry* embeddedEntries();
size_t embeddedCount();
// The entry with exactly this path, or null.
const Entry* findEntry(std::string_view path);

}  // namespace vantu::res
