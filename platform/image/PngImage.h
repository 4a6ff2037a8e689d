#pragma once
// PNG images of the skins and bitmaps, decoded with libpng to 8-bit RGBA.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantu::skin {

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// Decodes a PNG held in memory; nothing for damaged or oversized images.
std::optional<PngImage> readPng(const unsigned char* data, size_t size);

}  // namespace vantu::skin
