// Feeds arbitrary bytes to the setup model's readers: the first byte picks the target, a set listing every
// category and sub-kind or one category read directly; the rest is the archive. Damaged input must end in a
// Y4Exception, never in a crash, a hang or an allocation the input cannot back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Y4Common/ConfigurationSet.h"
#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4MemoryStream.h"

namespace {

using namespace Zorv;

ConfigurationCategory everyCategory() {
    ConfigurationCategory list;
    for (uint8_t id = 3; id <= 14; ++id) {
        ConfigurationCategory::Category entry;
        entry.id = id;
        for (uint8_t sub = 1; sub <= 21; ++sub) entry.addSubKind(sub);
        list.categories.push_back(entry);
    }
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    Y4MemoryStream stream;
    stream.attach(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()));
    ConfigurationSet set;
    set.setCategories(everyCategory());
    try {
        Y4Archive archive;
        archive.open(stream, false);
        const uint8_t target = static_cast<uint8_t>(data[0] % 13);
        if (target == 0) {
            set.readFromArchive(archive);
        } else {
            set.categoryObject(static_cast<uint8_t>(target + 2))->readFromArchive(archive);
        }
    } catch (const Y4Exception&) {
    }
    return 0;
}
