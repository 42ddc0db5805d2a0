/*
 * Loads libpng and resolves each function the PNG decoder and writer use into one PNGLibrary
 * table, built on the first call to pngLibrary. Every call site goes through that table rather
 * than calling libpng by name, so libpng is loaded only once a PNG is actually read or written.
 */
#include "base/imaging/png_library.h"

#include "base/loading/on_demand_library.h"

namespace qv::imaging_detail {

const PNGLibrary& pngLibrary() {
    // A function-local static is initialised once, even under concurrent first calls. If the
    // lambda throws, nothing is stored and the next call tries the load again.
    static const PNGLibrary png = [] {
        const OnDemandLibrary library("libpng", QV_PNG_SONAME);
        // Designated initialisers must follow PNGLibrary's member order, so a new function goes at
        // the same place in both.
        return PNGLibrary{
            .createReadStruct = QV_RESOLVE(library, png_create_read_struct),
            .createWriteStruct = QV_RESOLVE(library, png_create_write_struct),
            .createInfoStruct = QV_RESOLVE(library, png_create_info_struct),
            .destroyReadStruct = QV_RESOLVE(library, png_destroy_read_struct),
            .destroyWriteStruct = QV_RESOLVE(library, png_destroy_write_struct),
            .setLongjmpFn = QV_RESOLVE(library, png_set_longjmp_fn),
            .longjmp = QV_RESOLVE(library, png_longjmp),
            .error = QV_RESOLVE(library, png_error),
            .getIoPtr = QV_RESOLVE(library, png_get_io_ptr),
            .setReadFn = QV_RESOLVE(library, png_set_read_fn),
            .setWriteFn = QV_RESOLVE(library, png_set_write_fn),
            .setUserLimits = QV_RESOLVE(library, png_set_user_limits),
            .readInfo = QV_RESOLVE(library, png_read_info),
            .setExpand = QV_RESOLVE(library, png_set_expand),
            .setScale16 = QV_RESOLVE(library, png_set_scale_16),
            .setGrayToRGB = QV_RESOLVE(library, png_set_gray_to_rgb),
            .setAddAlpha = QV_RESOLVE(library, png_set_add_alpha),
            .setInterlaceHandling = QV_RESOLVE(library, png_set_interlace_handling),
            .readUpdateInfo = QV_RESOLVE(library, png_read_update_info),
            .getRowbytes = QV_RESOLVE(library, png_get_rowbytes),
            .getImageWidth = QV_RESOLVE(library, png_get_image_width),
            .getImageHeight = QV_RESOLVE(library, png_get_image_height),
            .getInterlaceType = QV_RESOLVE(library, png_get_interlace_type),
            .readRow = QV_RESOLVE(library, png_read_row),
            .readImage = QV_RESOLVE(library, png_read_image),
            .readEnd = QV_RESOLVE(library, png_read_end),
            .getEXIf1 = QV_RESOLVE(library, png_get_eXIf_1),
            .getICCP = QV_RESOLVE(library, png_get_iCCP),
            .setFilter = QV_RESOLVE(library, png_set_filter),
            .setCompressionLevel = QV_RESOLVE(library, png_set_compression_level),
            .setIHDR = QV_RESOLVE(library, png_set_IHDR),
            .setSRGB = QV_RESOLVE(library, png_set_sRGB),
            .writeInfo = QV_RESOLVE(library, png_write_info),
            .setFiller = QV_RESOLVE(library, png_set_filler),
            .writeImage = QV_RESOLVE(library, png_write_image),
            .writeEnd = QV_RESOLVE(library, png_write_end),
        };
    }();
    // Later calls return the same table without touching the library loader again.
    return png;
}

}  // namespace qv::imaging_detail
