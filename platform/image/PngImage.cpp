/*
 * Decodes a PNG held in memory with libpng into 8-bit RGBA. libpng pulls bytes through readBytes
 * from a Source cursor. Every libpng error, a read past the end included, longjmps back to the
 * setjmp in readPng, which frees the libpng structures and returns nothing.
 */
#include "platform/image/PngImage.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace vantu::skin {

namespace {

struct Source {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    // pos never exceeds size, so the subtraction cannot wrap; png_error does not return.
    if (count > src->size - src->pos) png_error(png, "truncated image");
    std::memcpy(out, src->data + src->pos, count);
    src->pos += count;
}

// Passed to png_set_user_limits, so a width or height above it is refused while the header is
// read.
constexpr uint32_t kMaxSide = 4096;

// A damaged image is refused through the caller's own path: libpng prints nothing of its own.
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

}  // namespace

std::optional<PngImage> readPng(const unsigned char* data, size_t size) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    Source src{data, size, 0};
    PngImage image;
    std::vector<png_bytep> rows;
    // image and rows are declared before this point, so they already exist when an error jumps
    // back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &src, readBytes);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    // These transforms bring every input to 8-bit RGBA: 16-bit channels cut to 8, palette and
    // low-depth gray expanded, transparency chunks made alpha, gray copied into RGB, and 0xFF
    // alpha added where none exists.
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // A row must be four bytes a pixel, 400 bytes for width 100, matching how rgba is laid out.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected layout");
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<size_t>(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = image.rgba.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

}  // namespace vantu::skin
