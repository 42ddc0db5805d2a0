/*
 * Exports the C entry point that traces caller-owned RGBA pixels into SVG text. Inside ffi_guard
 * it checks both pointers, rejects pixel counts whose byte length would overflow, and views the
 * caller's buffer as width × height × 4 bytes. It then traces through trace_rgba_to_svg and hands
 * the text to *out_svg. The tests show a failure coming back as status 1 with its message in
 * *out_err.
 */
#include "vec/ffi_frame.h"
#include "vec/include/quorvel_vec.h"
#include "vec/trace_rgba.h"

using namespace qv::vec;

extern "C" int32_t qv_vec_trace_facetor_rgba(const uint8_t* rgba, uint32_t width, uint32_t height,
                                             int32_t filter_speckle, int32_t color_precision,
                                             int32_t layer_difference, int32_t path_precision, char** out_svg,
                                             char** out_err) {
    return ffi_guard("qv_vec_trace_facetor_rgba", out_err, [&] {
        fail_unless(out_svg != nullptr, "out_svg must not be null");
        fail_unless(rgba != nullptr, "rgba pointer must not be null");
        const uint64_t pixel_count = uint64_t{width} * height;
        // Because pixel_count is below 2^62, multiplying by 4 below cannot overflow.
        fail_unless(pixel_count < kTracePixelCountLimit, "Image dimensions overflow");
        // The length comes from width and height, not from the caller, so the buffer must be at
        // least that long.
        const std::span<const uint8_t> pixels(rgba, static_cast<size_t>(pixel_count * 4));
        const std::string svg = trace_rgba_to_svg(pixels, width, height, filter_speckle, color_precision,
                                                  layer_difference, path_precision);
        hand_over_text(svg, out_svg, "SVG contains NUL byte: ");
    });
}
