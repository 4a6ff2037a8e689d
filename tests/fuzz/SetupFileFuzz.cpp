// Feeds arbitrary bytes to a reader of the setup file: magic, Adler-32 of everything from byte 8, the archive at 8,
// item 1 into a product record and items 3-14 into a service setup. Damaged input must end in a refusal or a
// Y4Exception, never in a crash, a hang or an allocation the input cannot back.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Y4Common/KorvaneServiceSetup.h"
#include "Y4Common/Version.h"
#include "Y4Common/Y4ProductInfo_oKAL_Service.h"
#include "Y4Common/Y4SetupFile.h"
#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4MemoryStream.h"

using namespace Zorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    uint32_t magic = 0, stored = 0;
    std::memcpy(&magic, data, 4);
    std::memcpy(&stored, data + 4, 4);
    if (magic != Y4SetupFile::kMagic) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    const uint32_t sum =
        static_cast<uint32_t>(adler32(adler32(0L, Z_NULL, 0), bytes.data() + 8, static_cast<uInt>(bytes.size() - 8)));
    // A mismatch is refused by a reader; the sum is put right here so that mutated bodies reach the archive.
    if (sum != stored) std::memcpy(bytes.data() + 4, &sum, 4);

    Y4MemoryStream stream;
    stream.attach(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()));
    stream.seek(8);
    try {
        Y4Archive archive;
        archive.open(stream, false);
        Y4ProductInfo_oKAL_KorvaneService record(0, Y4String());
        archive.readObject(1, record);
        Version version;
        archive.readObject(2, version);
        KorvaneServiceSetup setup(1);
        for (uint8_t id = 3; id <= 14; ++id) archive.readObject(id, *setup.categoryObject(id));
    } catch (const Y4Exception&) {
    }
    return 0;
}
