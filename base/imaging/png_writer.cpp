/*
 * Encodes a premultiplied RGBA image as PNG bytes in memory. writePNG converts the pixels back to
 * straight alpha, checks whether all of them are opaque, and builds one row pointer per row.
 * writeImage then runs the whole libpng write inside a single setjmp, with appendToBuffer
 * collecting each piece libpng emits into the output vector. A libpng error jumps back to that
 * setjmp, and writePNG reports it as an encoding failure.
 */
#include <csetjmp>
#include <string>

#include "base/imaging/png_library.h"
#include "base/imaging/raster_writers.h"

namespace qv::imaging_detail {

namespace {

void appendToBuffer(png_structp png, png_bytep data, png_size_t length) {
    // libpng's io pointer is the output vector that writeImage registers; each call appends the
    // next piece of the file.
    auto* out = static_cast<std::vector<std::uint8_t>*>(pngLibrary().getIoPtr(png));
    out->insert(out->end(), data, data + length);
}
// Nothing is buffered outside the vector, so a flush has no work to do.
void flushNothing(png_structp) {}
void ignoreWarning(png_structp, png_const_charp) {}
void failWithJump(png_structp png, png_const_charp) {
    pngLibrary().longjmp(png, 1);
}

class PngWriteHandle {
  public:
    PngWriteHandle() {
        png = pngLibrary().createWriteStruct(PNG_LIBPNG_VER_STRING, nullptr, failWithJump, ignoreWarning);
        if (png)
            info = pngLibrary().createInfoStruct(png);
    }
    ~PngWriteHandle() { pngLibrary().destroyWriteStruct(&png, info ? &info : nullptr); }
    PngWriteHandle(const PngWriteHandle&) = delete;
    PngWriteHandle& operator=(const PngWriteHandle&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Holds setjmp, so it keeps no locals with destructors.
bool writeImage(png_structp png, png_infop info, std::vector<std::uint8_t>* out, png_bytep* rows,
                png_uint_32 width, png_uint_32 height, bool opaque, bool fast) {
    if (setjmp(pngJumpBuffer(png)))
        return false;
    pngLibrary().setWriteFn(png, out, appendToBuffer, flushNothing);
    if (fast) {
        // One filter for every row instead of trying all five, and zlib's quickest level: drawn
        // pictures and heat maps still shrink well, in a third of the time.
        pngLibrary().setFilter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        pngLibrary().setCompressionLevel(png, 1);
    }
    // Eight bits per channel. When every alpha is 255, the alpha channel is left out and the file
    // is RGB.
    pngLibrary().setIHDR(png, info, width, height, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    pngLibrary().setSRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    pngLibrary().writeInfo(png, info);
    // Opaque rows are handed over as RGBA too; libpng drops the filler byte.
    if (opaque)
        pngLibrary().setFiller(png, 0, PNG_FILLER_AFTER);
    pngLibrary().writeImage(png, rows);
    pngLibrary().writeEnd(png, info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> writePNG(PremultipliedImage image, ImageCodec::PNGCompression compression) {
    const std::string type = kPNGType;
    const std::int64_t count = image.width * image.height;
    // PNG dimensions stop at 2^31 - 1, so anything larger is refused before the pixels are
    // touched; this also makes the png_uint_32 casts below exact.
    if (image.width > PNG_UINT_31_MAX || image.height > PNG_UINT_31_MAX)
        throw ImageCodecError::encodingFailed("Failed to finalize " + type + " encoding");
    // PNG stores straight alpha.
    ImageCodec::unpremultiplyInPlace(image.pixels, count);
    bool opaque = true;
    // The scan stops at the first alpha below 255.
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
