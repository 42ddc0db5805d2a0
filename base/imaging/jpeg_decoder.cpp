// jerror.h needs jpeglib.h, which the library table brings.
#include "base/imaging/jpeg_library.h"

#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "base/imaging/decoded_frame.h"
#include "base/imaging/icc_conversion.h"
#include "base/imaging/orientation.h"

namespace qv::imaging_detail {

namespace {

// Progressive files can repeat scans without end; real encoders stay far below this.
constexpr int kMaxScans = 1000;
// Working memory libjpeg may take beyond the output buffer (coefficient buffers of
// progressive files at the pixel cap fit in it).
constexpr long kMaxWorkingMemory = 2L << 30;

struct ErrorState {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool damaged;
};

void failWithJump(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorState*>(cinfo->err)->jump, 1);
}

// libjpeg pads a scan whose data ends early or is garbled with grey and only warns;
// such a file is damaged. (Stray bytes between segments are harmless and pass.)
void noteDamage(j_common_ptr cinfo, int level) {
    const int code = cinfo->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE))
        reinterpret_cast<ErrorState*>(cinfo->err)->damaged = true;
}

void limitScans(j_common_ptr cinfo) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans)
        failWithJump(cinfo);
}

struct Decompressor {
    jpeg_decompress_struct cinfo{};
    ErrorState error{};
    jpeg_progress_mgr progress{};
    bool created = false;
};

// The functions below hold setjmp, so they keep no locals with destructors.

bool readHeader(Decompressor& d, ByteSpan bytes) {
    d.cinfo.err = jpegLibrary().stdError(&d.error.manager);
    d.error.manager.error_exit = failWithJump;
    d.error.manager.emit_message = noteDamage;
    if (setjmp(d.error.jump))
        return false;
    jpegLibrary().createDecompress(&d.cinfo, JPEG_LIB_VERSION, sizeof(d.cinfo));
    d.created = true;
    d.cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
    d.progress.progress_monitor = limitScans;
    d.cinfo.progress = &d.progress;
    jpegLibrary().memSrc(&d.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpegLibrary().saveMarkers(&d.cinfo, JPEG_APP0 + 1, 0xffff);
    jpegLibrary().saveMarkers(&d.cinfo, JPEG_APP0 + 2, 0xffff);
    return jpegLibrary().readHeader(&d.cinfo, TRUE) == JPEG_HEADER_OK;
}

bool startPixels(Decompressor& d) {
    if (setjmp(d.error.jump))
        return false;
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpegLibrary().startDecompress(&d.cinfo);
    return d.cinfo.output_components == 4 && !d.error.damaged;
}

// Stops at the first row decoded from missing or garbled data rather than grey-filling the rest.
bool readRow(Decompressor& d, std::uint8_t* out) {
    if (setjmp(d.error.jump))
        return false;
    JSAMPROW row = out;
    return jpegLibrary().readScanlines(&d.cinfo, &row, 1) == 1 && !d.error.damaged;
}

bool readIccProfile(Decompressor& d, JOCTET** profile, unsigned int* length) {
    if (setjmp(d.error.jump))
        return false;
    return jpegLibrary().readIccProfile(&d.cinfo, profile, length);
}

std::optional<std::uint32_t> orientationOf(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return readExifOrientation(ByteSpan(m->data, m->data_length));
    }
    return std::nullopt;
}

class DecompressorGuard {
  public:
    explicit DecompressorGuard(Decompressor& d) : d_(d) {}
    ~DecompressorGuard() {
        if (d_.created)
            jpegLibrary().destroyDecompress(&d_.cinfo);
    }
    DecompressorGuard(const DecompressorGuard&) = delete;
    DecompressorGuard& operator=(const DecompressorGuard&) = delete;

  private:
    Decompressor& d_;
};

}  // namespace

DecodedFrame decodeJPEG(ByteSpan bytes) {
    Decompressor d;
    const DecompressorGuard guard(d);
    if (!readHeader(d, bytes))
        throw DecodeFailure{};

    DecodedFrame frame;
    frame.image = reserveFrame(d.cinfo.image_width, d.cinfo.image_height);
    if (!startPixels(d))
        throw DecodeFailure{};
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        if (!readRow(d, appendRows(frame.image, 1)))
            throw DecodeFailure{};
    }

    JOCTET* profile = nullptr;
    unsigned int length = 0;
    if (readIccProfile(d, &profile, &length) && profile) {
        frame.iccProfile.assign(profile, profile + length);
        std::free(profile);
    }
    if (d.cinfo.out_color_space == JCS_CMYK) {
        // Photoshop, the main writer of CMYK JPEG, stores inverted samples and marks them with its APP14
        // segment.
        const bool inverted = d.cinfo.saw_Adobe_marker;
        std::uint8_t* pixels = frame.image.pixels.data();
        convertCMYKToSRGB(pixels, inverted, frame.iccProfile, pixels, frame.image.width * frame.image.height);
        frame.iccProfile.clear();
    }
    frame.orientation = orientationOf(d.cinfo);
    return frame;
}

}  // namespace qv::imaging_detail
