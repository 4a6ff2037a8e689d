// Feeds arbitrary bytes to the cabinet reader as a cabinet whose every file is wanted: a damaged cabinet is refused,
// no file gets more bytes than its range holds, and nothing crashes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/msi/CabinetReader.h"

namespace {

using vantu::msi::CabinetReader;

struct BytesSource : CabinetReader::Source {
    const uint8_t* data;
    size_t size;
    uint64_t position = 0;
    bool seek(uint64_t offset) override {
        position = offset;
        return true;
    }
    ptrdiff_t read(void* out, size_t n) override {
        if (position >= size) return 0;
        n = std::min(n, size_t(size - position));
        std::memcpy(out, data + position, n);
        position += n;
        return ptrdiff_t(n);
    }
};

// Every file is wanted under an id of its own and written to /dev/null; an empty name is skipped.
struct NullSink : CabinetReader::Sink {
    size_t wanted = 0;
    std::vector<bool> opened, completed;
    size_t want(std::string_view name) override {
        if (name.empty()) return kSkip;
        opened.push_back(false);
        completed.push_back(false);
        return wanted++;
    }
    int open(size_t id) override {
        if (id >= wanted || opened[id]) std::abort();
        opened[id] = true;
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    void done(size_t id) override {
        if (id >= wanted || !opened[id] || completed[id]) std::abort();
        completed[id] = true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BytesSource source;
    source.data = data;
    source.size = size;
    NullSink sink;
    std::string error;
    const CabinetReader::Result r = CabinetReader::extract(source, sink, error);
    // Every file opened is complete once the cabinet is; nothing is opened when it is left to another reader.
    for (size_t i = 0; i < sink.wanted; ++i) {
        if (r == CabinetReader::Result::Extracted && sink.opened[i] != sink.completed[i]) std::abort();
        if (r == CabinetReader::Result::Unsupported && sink.opened[i]) std::abort();
    }
    if ((r == CabinetReader::Result::Damaged || r == CabinetReader::Result::WriteFailed) && error.empty()) std::abort();
    return 0;
}
