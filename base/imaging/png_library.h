#pragma once
// libpng, opened the first time a PNG is read or written, as the other codecs are: the executable
// carries the tracer, and help, version and the other answers that need no command module then
// start without mapping libpng and the zlib it brings.

#include <png.h>

#include <csetjmp>

namespace qv::imaging_detail {

// The libpng functions the decoder and the writer call, one member each, named as libpng names
// them less the png_ prefix.
struct PNGLibrary {
    decltype(&png_create_read_struct) createReadStruct;
    decltype(&png_create_write_struct) createWriteStruct;
    decltype(&png_create_info_struct) createInfoStruct;
    decltype(&png_destroy_read_struct) destroyReadStruct;
    decltype(&png_destroy_write_struct) destroyWriteStruct;
    decltype(&png_set_longjmp_fn) setLongjmpFn;
    decltype(&png_longjmp) longjmp;
    decltype(&png_error) error;
    decltype(&png_get_io_ptr) getIoPtr;
    decltype(&png_set_read_fn) setReadFn;
    decltype(&png_set_write_fn) setWriteFn;
    decltype(&png_set_user_limits) setUserLimits;
    decltype(&png_read_info) readInfo;
    decltype(&png_set_expand) setExpand;
    decltype(&png_set_scale_16) setScale16;
    decltype(&png_set_gray_to_rgb) setGrayToRGB;
    decltype(&png_set_add_alpha) setAddAlpha;
    decltype(&png_set_interlace_handling) setInterlaceHandling;
    decltype(&png_read_update_info) readUpdateInfo;
    decltype(&png_get_rowbytes) getRowbytes;
    decltype(&png_get_image_width) getImageWidth;
    decltype(&png_get_image_height) getImageHeight;
    decltype(&png_get_interlace_type) getInterlaceType;
    decltype(&png_read_row) readRow;
    decltype(&png_read_image) readImage;
    decltype(&png_read_end) readEnd;
    decltype(&png_get_eXIf_1) getEXIf1;
    decltype(&png_get_iCCP) getICCP;
    decltype(&png_set_filter) setFilter;
    decltype(&png_set_compression_level) setCompressionLevel;
    decltype(&png_set_IHDR) setIHDR;
    decltype(&png_set_sRGB) setSRGB;
    decltype(&png_write_info) writeInfo;
    decltype(&png_set_filler) setFiller;
    decltype(&png_write_image) writeImage;
    decltype(&png_write_end) writeEnd;
};

// libpng, loaded on the first call from any thread; throws LibraryLoadError
// (base/loading/on_demand_library.h) when it cannot be loaded.
const PNGLibrary& pngLibrary();

// What libpng's png_jmpbuf gives: the jump buffer an error in `png` returns to, for setjmp.
inline std::jmp_buf& pngJumpBuffer(png_structp png) {
    return *pngLibrary().setLongjmpFn(png, std::longjmp, sizeof(std::jmp_buf));
}

}  // namespace qv::imaging_detail
