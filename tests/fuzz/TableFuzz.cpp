// Feeds arbitrary text to the record tables of the host (services, firewall rules, process records, journal):
// any text reads as rows without a crash or a hang, and the rows escape back into table text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/proc/TableFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vantu::proc::TableFile;
    auto rows = TableFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string text;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) text += (i ? "\t" : "") + TableFile::escape(row[i]);
        text += '\n';
    }
    (void)TableFile::parse(text);
    return 0;
}
