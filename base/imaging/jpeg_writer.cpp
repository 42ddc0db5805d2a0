/*
 * Encodes opaque pixels as a JPEG held in memory through libjpeg. Compressor owns the libjpeg
 * state and the output buffer, and its destructor releases both. create and compress each set
 * their own setjmp, so a libjpeg error long-jumps back and they return false. writeJPEG checks the
 * size, maps quality onto libjpeg's 1–100 scale, runs both steps, and copies the finished bytes
 * into a vector.
 */
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <string>

#include "base/imaging/jpeg_library.h"
#include "base/imaging/raster_writers.h"

namespace qv::imaging_detail {

namespace {

struct ErrorState {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's error_exit must not return, so it jumps to the latest setjmp. The cast works because
// manager is the first member and cinfo->err points at it.
void failWithJump(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorState*>(cinfo->err)->jump, 1);
}
// Warnings and trace messages are discarded.
void ignoreMessage(j_common_ptr, int) {}

struct Compressor {
    jpeg_compress_struct cinfo{};
    ErrorState error{};
    // Filled in by the libjpeg memory destination and released with free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool created = false;

    Compressor() = default;
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    // The struct is destroyed only if createCompress finished; buffer may still be null, which
    // free accepts.
    ~Compressor() {
        if (created)
            jpegLibrary().destroyCompress(&cinfo);
        std::free(buffer);
    }
};

bool create(Compressor& c) {
    c.cinfo.err = jpegLibrary().stdError(&c.error.manager);
    c.error.manager.error_exit = failWithJump;
    c.error.manager.emit_message = ignoreMessage;
    // setjmp sits in the frame that is live when libjpeg fails, so the jump lands here and returns
    // false.
    if (setjmp(c.error.jump))
        return false;
    jpegLibrary().createCompress(&c.cinfo, JPEG_LIB_VERSION, sizeof(c.cinfo));
    c.created = true;
    return true;
}

// Holds setjmp, so it keeps no locals with destructors.
bool compress(Compressor& c, const std::uint8_t* pixels, JDIMENSION width, JDIMENSION height, int quality) {
    if (setjmp(c.error.jump))
        return false;
    jpegLibrary().memDest(&c.cinfo, &c.buffer, &c.size);
    c.cinfo.image_width = width;
    c.cinfo.image_height = height;
    c.cinfo.input_components = 4;
    // JCS_EXT_RGBX reads 4 bytes per pixel and skips the fourth, so alpha is dropped without
    // copying the image.
    c.cinfo.in_color_space = JCS_EXT_RGBX;
    jpegLibrary().setDefaults(&c.cinfo);
    // TRUE forces baseline-compatible quantisation tables.
    jpegLibrary().setQuality(&c.cinfo, quality, TRUE);
    jpegLibrary().startCompress(&c.cinfo, TRUE);
    while (c.cinfo.next_scanline < c.cinfo.image_height) {
        // The offset is computed in size_t, so next_scanline × width × 4 does not wrap in 32-bit
        // arithmetic.
        auto row = const_cast<JSAMPROW>(pixels + std::size_t{c.cinfo.next_scanline} * width * 4);
        jpegLibrary().writeScanlines(&c.cinfo, &row, 1);
    }
    jpegLibrary().finishCompress(&c.cinfo);
    return true;
}

}  // namespace

std::vector<std::uint8_t> writeJPEG(const PremultipliedImage& opaqueImage, double quality) {
    const std::string type = kJPEGType;
    // Baseline JPEG limits each side to 65535.
    if (opaqueImage.width > JPEG_MAX_DIMENSION || opaqueImage.height > JPEG_MAX_DIMENSION)
        throw ImageCodecError::encodingFailed("Failed to finalize " + type + " encoding");
    Compressor c;
    if (!create(c))
        throw ImageCodecError::encodingFailed("Failed to initialize " + type + " destination");
    // Quality is on a 0–1 scale: 0.85 becomes 85, 0 is raised to 1, and 1.5 is cut to 100.
    const int libjpegQuality = std::clamp(static_cast<int>(std::lround(quality * 100.0)), 1, 100);
    if (!compress(c, opaqueImage.pixels.data(), static_cast<JDIMENSION>(opaqueImage.width),
                  static_cast<JDIMENSION>(opaqueImage.height), libjpegQuality) ||
        !c.buffer)
        throw ImageCodecError::encodingFailed("Failed to finalize " + type + " encoding");
    // The bytes are copied out; the Compressor destructor then frees libjpeg's buffer.
    return {c.buffer, c.buffer + c.size};
}

}  // namespace qv::imaging_detail
