// Feeds arbitrary text to the answer-script parser, then matches each dialog pattern it yields against a caption
// taken from the input: a damaged script must be refused with a message, and no pattern may take long or recurse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/Wildcard.h"
#include "platform/ui/frontend/ScriptFrontEnd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<vantu::ui::ScriptLine> lines;
    std::string error;
    if (!vantu::ui::parseScript(text, "Install", lines, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    std::string caption = text.substr(0, text.find('\n'));
    for (const auto& line : lines) {
        if (line.verb != "dialog") continue;
        bool matched = vantu::host::wildcardMatch(line.text, caption);
        // A pattern always matches itself when it holds no wildcard.
        if (line.text.find_first_of("*?") == std::string::npos && !vantu::host::wildcardMatch(line.text, line.text))
            std::abort();
        (void)matched;
    }
    return 0;
}
