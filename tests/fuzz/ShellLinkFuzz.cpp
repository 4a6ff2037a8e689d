// Feeds arbitrary bytes to the shell link reader. A damaged link must be refused, never read past its end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host/ShellLinkFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantu::host::ShellLinkData link;
    vantu::host::parseShellLink(std::string_view(reinterpret_cast<const char*>(data), size), link);
    return 0;
}
