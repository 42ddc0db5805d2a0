#include <png.h>

#include <csetjmp>
#include <cstring>

#include "base/imaging/decoded_frame.h"
#include "base/imaging/orientation.h"

namespace qv::imaging_detail {

namespace {

struct MemoryReader {
    ByteSpan bytes;
    std::size_t offset = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->bytes.size() - reader->offset < length)
        png_error(png, "truncated");
    std::memcpy(out, reader->bytes.data() + reader->offset, length);
    reader->offset += length;
}

void ignoreWarning(png_structp, png_const_charp) {}
void failWithJump(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

class PngReadHandle {
  public:
    PngReadHandle() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failWithJump, ignoreWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngReadHandle() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngReadHandle(const PngReadHandle&) = delete;
    PngReadHandle& operator=(const PngReadHandle&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// The functions below hold setjmp, so they keep no locals with destructors.

bool readHeaderAndSetTransforms(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == png_get_image_width(png, info) * 4u;
}

bool readRows(png_structp png, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

bool readRow(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_row(png, row, nullptr);
    return true;
}

bool readTrailer(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_end(png, info);
    return true;
}

std::optional<std::uint32_t> orientationOf(png_structp png, png_infop info) {
    png_uint_32 length = 0;
    png_bytep exif = nullptr;
    if (!png_get_eXIf_1(png, info, &length, &exif) || !exif)
        return std::nullopt;
    return readExifOrientation(ByteSpan(exif, length));
}

std::vector<std::uint8_t> iccProfileOf(png_structp png, png_infop info) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (!png_get_iCCP(png, info, &name, &compression, &profile, &length) || !profile)
        return {};
    return {profile, profile + length};
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Deflate turns one input byte into at most 1032 output bytes (a 258-byte match coded in two bits).
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Whether a file of this size could hold the filtered rows its header announces; a file that
// can't is cut short or lying, and is refused before any pixel memory is spent on it.
bool couldHoldImage(std::size_t fileSize, std::uint64_t width, std::uint64_t height, unsigned bitDepth,
                    unsigned colourType) {
    const unsigned channels = colourType == PNG_COLOR_TYPE_RGB          ? 3
                              : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                              : colourType == PNG_COLOR_TYPE_RGBA       ? 4
                                                                        : 1;
    const std::uint64_t rowBytes = (width * channels * bitDepth + 7) / 8 + 1;
    return std::uint64_t{fileSize} * kMaxDeflateRatio >= rowBytes * height;
}

}  // namespace

DecodedFrame decodePNG(ByteSpan bytes) {
    // The header is checked here first so that a zero or oversized frame is named as such
    // and nothing is allocated for a size the file merely claims.
    constexpr std::size_t kHeaderEnd = 8 + 8 + 13;
    if (bytes.size() < kHeaderEnd || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        throw DecodeFailure{};
    const std::uint32_t declaredWidth = bigEndian32(bytes.data() + 16);
    const std::uint32_t declaredHeight = bigEndian32(bytes.data() + 20);
    checkFrameSize(declaredWidth, declaredHeight);
    if (!couldHoldImage(bytes.size(), declaredWidth, declaredHeight, bytes[24], bytes[25]))
        throw DecodeFailure{};

    PngReadHandle handle;
    if (!handle.info)
        throw std::bad_alloc();
    png_set_user_limits(handle.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    MemoryReader reader{bytes};
    png_set_read_fn(handle.png, &reader, readFromMemory);
    if (!readHeaderAndSetTransforms(handle.png, handle.info))
        throw DecodeFailure{};

    DecodedFrame frame;
    frame.image = reserveFrame(png_get_image_width(handle.png, handle.info),
                               png_get_image_height(handle.png, handle.info));
    if (png_get_interlace_type(handle.png, handle.info) == PNG_INTERLACE_NONE) {
        for (std::int64_t y = 0; y < frame.image.height; ++y) {
            if (!readRow(handle.png, appendRows(frame.image, 1)))
                throw DecodeFailure{};
        }
    } else {
        std::uint8_t* pixels = appendRows(frame.image, frame.image.height);
        std::vector<png_bytep> rows(static_cast<std::size_t>(frame.image.height));
        for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels + y * frame.image.width * 4;
        if (!readRows(handle.png, rows.data()))
            throw DecodeFailure{};
    }
    frame.iccProfile = iccProfileOf(handle.png, handle.info);
    frame.orientation = orientationOf(handle.png, handle.info);
    // Metadata after the pixels is optional; a damaged tail costs only that metadata.
    if (!frame.orientation && readTrailer(handle.png, handle.info))
        frame.orientation = orientationOf(handle.png, handle.info);
    return frame;
}

}  // namespace qv::imaging_detail
