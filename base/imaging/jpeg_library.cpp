/*
 * Resolves, once per process, the libjpeg entry points that the JPEG decoder and writer call
 * through jpegLibrary().
 */
#include "base/imaging/jpeg_library.h"

#include "base/loading/on_demand_library.h"

namespace qv::imaging_detail {

const JPEGLibrary& jpegLibrary() {
    // Initialised once, even with concurrent first callers. If resolving throws, nothing is stored
    // and a later call tries again.
    static const JPEGLibrary jpeg = [] {
        const OnDemandLibrary library("libjpeg", QV_JPEG_SONAME);
        // Designated initializers must follow the member order of JPEGLibrary, so a new member has
        // to be added here in the same position.
        return JPEGLibrary{
            .stdError = QV_RESOLVE(library, jpeg_std_error),
            .createDecompress = QV_RESOLVE(library, jpeg_CreateDecompress),
            .destroyDecompress = QV_RESOLVE(library, jpeg_destroy_decompress),
            .memSrc = QV_RESOLVE(library, jpeg_mem_src),
            .saveMarkers = QV_RESOLVE(library, jpeg_save_markers),
            .readHeader = QV_RESOLVE(library, jpeg_read_header),
            .startDecompress = QV_RESOLVE(library, jpeg_start_decompress),
            .readScanlines = QV_RESOLVE(library, jpeg_read_scanlines),
            .readIccProfile = QV_RESOLVE(library, jpeg_read_icc_profile),
            .createCompress = QV_RESOLVE(library, jpeg_CreateCompress),
            .destroyCompress = QV_RESOLVE(library, jpeg_destroy_compress),
            .memDest = QV_RESOLVE(library, jpeg_mem_dest),
            .setDefaults = QV_RESOLVE(library, jpeg_set_defaults),
            .setQuality = QV_RESOLVE(library, jpeg_set_quality),
            .startCompress = QV_RESOLVE(library, jpeg_start_compress),
            .writeScanlines = QV_RESOLVE(library, jpeg_write_scanlines),
            .finishCompress = QV_RESOLVE(library, jpeg_finish_compress),
        };
    }();
    return jpeg;
}

}  // namespace qv::imaging_detail
