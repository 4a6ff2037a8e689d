// Feeds arbitrary text to the host's settings reader and writer: any text reads, without a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host/HostSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto settings = vantu::host::HostSettings::parse(text);
    (void)vantu::host::HostSettings::parse(settings.serialize());
    (void)settings.getInt("drives", "C.free", 0);
    (void)settings.getAll("faults", "registry_deny");
    return 0;
}
