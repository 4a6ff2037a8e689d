// Feeds arbitrary bytes to the PNG reader of the skins: damaged or oversized images are refused, never a crash;
// an image that reads has exactly width x height RGBA pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/image/PngImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image = vantu::skin::readPng(data, size);
    if (image && image->rgba.size() != static_cast<size_t>(image->width) * image->height * 4) std::abort();
    return 0;
}
