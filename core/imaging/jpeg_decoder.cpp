#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "core/imaging/decoded_frame.h"
#include "core/imaging/icc_conversion.h"
#include "core/imaging/orientation.h"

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
  bool truncated;
};

void failWithJump(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorState*>(cinfo->err)->jump, 1); }

// libjpeg pads a file that ends early with grey and only warns; such a file is damaged.
void noteTruncation(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<ErrorState*>(cinfo->err)->truncated = true;
}

void limitScans(j_common_ptr cinfo) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (decompress->input_scan_number > kMaxScans) failWithJump(cinfo);
}

struct Decompressor {
  jpeg_decompress_struct cinfo{};
  ErrorState error{};
  jpeg_progress_mgr progress{};
  bool created = false;
};

// The functions below hold setjmp, so they keep no locals with destructors.

bool readHeader(Decompressor& d, ByteSpan bytes) {
  d.cinfo.err = jpeg_std_error(&d.error.manager);
  d.error.manager.error_exit = failWithJump;
  d.error.manager.emit_message = noteTruncation;
  if (setjmp(d.error.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  d.cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
  d.progress.progress_monitor = limitScans;
  d.cinfo.progress = &d.progress;
  jpeg_mem_src(&d.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xffff);
  jpeg_save_markers(&d.cinfo, JPEG_APP0 + 2, 0xffff);
  return jpeg_read_header(&d.cinfo, TRUE) == JPEG_HEADER_OK;
}

bool readPixels(Decompressor& d, std::uint8_t* out, JDIMENSION rowBytes) {
  if (setjmp(d.error.jump)) return false;
  const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
  d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&d.cinfo);
  if (d.cinfo.output_components != 4) return false;
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    JSAMPROW row = out + std::size_t{d.cinfo.output_scanline} * rowBytes;
    if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) return false;
  }
  return !d.error.truncated;
}

bool readIccProfile(Decompressor& d, JOCTET** profile, unsigned int* length) {
  if (setjmp(d.error.jump)) return false;
  return jpeg_read_icc_profile(&d.cinfo, profile, length);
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
    if (d_.created) jpeg_destroy_decompress(&d_.cinfo);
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
  if (!readHeader(d, bytes)) throw DecodeFailure{};

  DecodedFrame frame;
  frame.image = allocateFrame(d.cinfo.image_width, d.cinfo.image_height);
  const auto rowBytes = static_cast<JDIMENSION>(frame.image.width * 4);
  if (!readPixels(d, frame.image.pixels.data(), rowBytes)) throw DecodeFailure{};

  JOCTET* profile = nullptr;
  unsigned int length = 0;
  if (readIccProfile(d, &profile, &length) && profile) {
    frame.iccProfile.assign(profile, profile + length);
    std::free(profile);
  }
  if (d.cinfo.out_color_space == JCS_CMYK) {
    // Photoshop, the main writer of CMYK JPEG, stores inverted samples and marks them with its APP14 segment.
    const bool inverted = d.cinfo.saw_Adobe_marker;
    std::uint8_t* pixels = frame.image.pixels.data();
    convertCMYKToSRGB(pixels, inverted, frame.iccProfile, pixels, frame.image.width * frame.image.height);
    frame.iccProfile.clear();
  }
  frame.orientation = orientationOf(d.cinfo);
  return frame;
}

}  // namespace qv::imaging_detail
