/*
 * Decodes a PNG held in memory into an 8-bit RGBA frame, together with its ICC profile and EXIF
 * orientation. decodePNG first vets the IHDR fields itself, then drives libpng through a
 * PngReadHandle whose input comes from a MemoryReader. Each libpng call that can fail runs inside
 * one of the small setjmp wrappers, so a libpng error jumps back there and comes out as a false
 * return, which decodePNG turns into DecodeFailure. The transforms set after the header make every
 * colour type arrive as four bytes per pixel.
 */
#include <csetjmp>
#include <cstring>

#include "base/imaging/decoded_frame.h"
#include "base/imaging/orientation.h"
#include "base/imaging/png_library.h"

namespace qv::imaging_detail {

namespace {

struct MemoryReader {
    ByteSpan bytes;
    // Position in the input; it only grows, and only by lengths already checked to fit.
    std::size_t offset = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(pngLibrary().getIoPtr(png));
    // Reading past the end raises a libpng error, which does not return here but jumps to the
    // setjmp of the wrapper in progress, so the copy below runs only when length bytes remain.
    if (reader->bytes.size() - reader->offset < length)
        pngLibrary().error(png, "truncated");
    std::memcpy(out, reader->bytes.data() + reader->offset, length);
    reader->offset += length;
}

void ignoreWarning(png_structp, png_const_charp) {}
// Installed as libpng's error handler: it jumps to the buffer that pngJumpBuffer registered, so
// the enclosing setjmp returns 1.
void failWithJump(png_structp png, png_const_charp) {
    pngLibrary().longjmp(png, 1);
}

class PngReadHandle {
  public:
    PngReadHandle() {
        // If either the read struct or the info struct fails, info stays null, and decodePNG
        // treats that as out of memory.
        png = pngLibrary().createReadStruct(PNG_LIBPNG_VER_STRING, nullptr, failWithJump, ignoreWarning);
        if (png)
            info = pngLibrary().createInfoStruct(png);
    }
    ~PngReadHandle() { pngLibrary().destroyReadStruct(&png, info ? &info : nullptr, nullptr); }
    PngReadHandle(const PngReadHandle&) = delete;
    PngReadHandle& operator=(const PngReadHandle&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// The functions below hold setjmp, so they keep no locals with destructors.

bool readHeaderAndSetTransforms(png_structp png, png_infop info) {
    if (setjmp(pngJumpBuffer(png)))
        return false;
    pngLibrary().readInfo(png, info);
    pngLibrary().setExpand(png);
    pngLibrary().setScale16(png);
    pngLibrary().setGrayToRGB(png);
    pngLibrary().setAddAlpha(png, 0xff, PNG_FILLER_AFTER);
    // Lets readImage deliver an interlaced image fully assembled.
    pngLibrary().setInterlaceHandling(png);
    pngLibrary().readUpdateInfo(png, info);
    // The transforms expand palettes and low bit depths, reduce 16 bits to 8, widen grey to RGB
    // and add an opaque alpha after, so an accepted file ends at width * 4 bytes a row; any other
    // row size is refused.
    return pngLibrary().getRowbytes(png, info) == pngLibrary().getImageWidth(png, info) * 4u;
}

bool readRows(png_structp png, png_bytep* rows) {
    if (setjmp(pngJumpBuffer(png)))
        return false;
    pngLibrary().readImage(png, rows);
    return true;
}

bool readRow(png_structp png, png_bytep row) {
    if (setjmp(pngJumpBuffer(png)))
        return false;
    pngLibrary().readRow(png, row, nullptr);
    return true;
}

bool readTrailer(png_structp png, png_infop info) {
    if (setjmp(pngJumpBuffer(png)))
        return false;
    pngLibrary().readEnd(png, info);
    return true;
}

std::optional<std::uint32_t> orientationOf(png_structp png, png_infop info) {
    png_uint_32 length = 0;
    png_bytep exif = nullptr;
    if (!pngLibrary().getEXIf1(png, info, &length, &exif) || !exif)
        return std::nullopt;
    return readExifOrientation(ByteSpan(exif, length));
}

std::vector<std::uint8_t> iccProfileOf(png_structp png, png_infop info) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (!pngLibrary().getICCP(png, info, &name, &compression, &profile, &length) || !profile)
        return {};
    // The profile is copied because its bytes belong to the info struct, which the handle frees
    // when decodePNG returns.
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
    // Palette and grey each count as one sample. A 100-pixel-wide 8-bit RGBA row is (3200 + 7) / 8
    // + 1 = 401 bytes, the extra byte being the filter type.
    const unsigned channels = colourType == PNG_COLOR_TYPE_RGB          ? 3
                              : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                              : colourType == PNG_COLOR_TYPE_RGBA       ? 4
                                                                        : 1;
    const std::uint64_t rowBytes = (width * channels * bitDepth + 7) / 8 + 1;
    // For 1000 such rows (401000 bytes), the file must hold at least 389 bytes, since 388 * 1032
    // falls short.
    return std::uint64_t{fileSize} * kMaxDeflateRatio >= rowBytes * height;
}

}  // namespace

DecodedFrame decodePNG(ByteSpan bytes) {
    // The header is checked here first so that a zero or oversized frame is named as such
    // and nothing is allocated for a size the file merely claims.
    constexpr std::size_t kHeaderEnd = 8 + 8 + 13;
    // IHDR must be the first chunk: 8 signature bytes, then its length and type, then 13 data
    // bytes with width at 16, height at 20, bit depth at 24 and colour type at 25.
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
    // Lifts libpng's own width and height limits to the PNG maximum, leaving size policy to
    // checkFrameSize above.
    pngLibrary().setUserLimits(handle.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    MemoryReader reader{bytes};
    pngLibrary().setReadFn(handle.png, &reader, readFromMemory);
    if (!readHeaderAndSetTransforms(handle.png, handle.info))
        throw DecodeFailure{};

    DecodedFrame frame;
    frame.image = reserveFrame(pngLibrary().getImageWidth(handle.png, handle.info),
                               pngLibrary().getImageHeight(handle.png, handle.info));
    // Non-interlaced rows are read one at a time into the space appendRows gives each. An
    // interlaced image needs every row in place at once, because its passes return to the same
    // rows.
    if (pngLibrary().getInterlaceType(handle.png, handle.info) == PNG_INTERLACE_NONE) {
        for (std::int64_t y = 0; y < frame.image.height; ++y) {
            if (!readRow(handle.png, appendRows(frame.image, 1)))
                throw DecodeFailure{};
        }
    } else {
        std::uint8_t* pixels = appendRows(frame.image, frame.image.height);
        std::vector<png_bytep> rows(static_cast<std::size_t>(frame.image.height));
        // Row pointers step by width * 4, the row size readHeaderAndSetTransforms confirmed.
        for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels + y * frame.image.width * 4;
        if (!readRows(handle.png, rows.data()))
            throw DecodeFailure{};
    }
    // The ICC profile is taken only from chunks before the pixels.
    frame.iccProfile = iccProfileOf(handle.png, handle.info);
    frame.orientation = orientationOf(handle.png, handle.info);
    // Metadata after the pixels is optional; a damaged tail costs only that metadata.
    if (!frame.orientation && readTrailer(handle.png, handle.info))
        frame.orientation = orientationOf(handle.png, handle.info);
    return frame;
}

}  // namespace qv::imaging_detail
