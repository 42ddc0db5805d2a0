#pragma once
// libjpeg, opened the first time a JPEG is read or written: a trace of a PNG, and every command
// that reads no JPEG, never maps it.

// jpeglib.h expects FILE and size_t to be declared already.
#include <cstdio>

#include <jpeglib.h>

namespace qv::imaging_detail {

// The libjpeg functions the decoder and the writer call, one member each, named as libjpeg names
// them less the jpeg_ prefix.
struct JPEGLibrary {
    decltype(&jpeg_std_error) stdError;
    decltype(&jpeg_CreateDecompress) createDecompress;
    decltype(&jpeg_destroy_decompress) destroyDecompress;
    decltype(&jpeg_mem_src) memSrc;
    decltype(&jpeg_save_markers) saveMarkers;
    decltype(&jpeg_read_header) readHeader;
    decltype(&jpeg_start_decompress) startDecompress;
    decltype(&jpeg_read_scanlines) readScanlines;
    decltype(&jpeg_read_icc_profile) readIccProfile;
    decltype(&jpeg_CreateCompress) createCompress;
    decltype(&jpeg_destroy_compress) destroyCompress;
    decltype(&jpeg_mem_dest) memDest;
    decltype(&jpeg_set_defaults) setDefaults;
    decltype(&jpeg_set_quality) setQuality;
    decltype(&jpeg_start_compress) startCompress;
    decltype(&jpeg_write_scanlines) writeScanlines;
    decltype(&jpeg_finish_compress) finishCompress;
};

// libjpeg, loaded on the first call from any thread; throws LibraryLoadError
// (base/loading/on_demand_library.h) when it cannot be loaded.
const JPEGLibrary& jpegLibrary();

}  // namespace qv::imaging_detail
