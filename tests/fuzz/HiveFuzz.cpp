// Feeds arbitrary text to the registry hive reader. A damaged hive must be refused, never crash; a hive that reads
// must write back to a text that reads to the same hive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host/RegistryHive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto hive = vantu::host::RegistryHive::parse(text);
    if (!hive) return 0;
    std::string once = hive->serialize();
    auto again = vantu::host::RegistryHive::parse(once);
    if (!again || again->serialize() != once) std::abort();
    return 0;
}
