#include <png.h>

#include <csetjmp>
#include <string>

#include "base/imaging/raster_writers.h"

namespace qv::imaging_detail {

namespace {

void appendToBuffer(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void flushNothing(png_structp) {}
void ignoreWarning(png_structp, png_const_charp) {}
void failWithJump(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

class PngWriteHandle {
  public:
    PngWriteHandle() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failWithJump, ignoreWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngWriteHandle() { png_destroy_write_struct(&png, info ? &info : nullptr); }
    PngWriteHandle(const PngWriteHandle&) = delete;
    PngWriteHandle& operator=(const PngWriteHandle&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Holds setjmp, so it keeps no locals with destructors.
bool writeImage(png_structp png, png_infop info, std::vector<std::uint8_t>* out, png_bytep* rows,
                png_uint_32 width, png_uint_32 height, bool opaque, bool fast) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, appendToBuffer, flushNothing);
    if (fast) {
        // One filter for every row instead of trying all five, and zlib's quickest level: drawn
        // pictures and heat maps still shrink well, in a third of the time.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_level(png, 1);
    }
    png_set_IHDR(png, info, width, height, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    // Opaque rows are handed over as RGBA too; libpng drops the filler byte.
    if (opaque)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> writePNG(PremultipliedImage image, ImageCodec::PNGCompression compression) {
    const std::string type = kPNGType;
    const std::int64_t count = image.width * image.height;
    if (image.width > PNG_UINT_31_MAX || image.height > PNG_UINT_31_MAX)
        throw ImageCodecError::encodingFailed("Failed to finalize " + type + " encoding");
    // PNG stores straight alpha.
    ImageCodec::unpremultiplyInPlace(image.pixels, count);
    bool opaque = true;
    for (std::int64_t i = 0; i < count && opaque; ++i) opaque = image.pixels[i * 4 + 3] == 255;

    PngWriteHandle handle;
    if (!handle.info)
        throw ImageCodecError::encodingFailed("Failed to initialize " + type + " destination");
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = image.pixels.data() + y * image.width * 4;
    std::vector<std::uint8_t> out;
    if (!writeImage(handle.png, handle.info, &out, rows.data(), static_cast<png_uint_32>(image.width),
                    static_cast<png_uint_32>(image.height), opaque,
                    compression == ImageCodec::PNGCompression::fast))
        throw ImageCodecError::encodingFailed("Failed to finalize " + type + " encoding");
    return out;
}

}  // namespace qv::imaging_detail
