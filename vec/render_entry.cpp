/*
 * Exposes two C entry points that rasterise SVG text into an RGBA byte buffer, and both run the
 * same render_entry body. The plain entry point passes crisp_edges as 0, while the _ex entry point
 * forwards the caller's flag. The body checks the output pointers and text inputs, then prepares
 * the render to learn its final size. It then allocates the pixel buffer, draws into it, writes
 * the size out and hands the buffer to the caller. Render errors and a failed allocation are
 * rethrown as FfiFailure inside the guarded lambda.
 */
#include <new>
#include <string>

#include "vec/ffi_frame.h"
#include "vec/include/quorvel_vec.h"
#include "vec/svgdoc/pixmap_render.h"

namespace {

// Both entry points share one frame and report internal failures under the same name.
int32_t render_entry(const char* svg_utf8, uint32_t width, uint32_t height,
                     const char* background_hex_or_null, int32_t crisp_edges, uint8_t** out_rgba,
                     size_t* out_len, uint32_t* out_width, uint32_t* out_height, char** out_err) {
    using namespace qv::vec;
    return ffi_guard("qv_vec_render_svg_rgba", out_err, [&] {
        fail_unless(
            out_rgba != nullptr && out_len != nullptr && out_width != nullptr && out_height != nullptr,
            "Output pointer must not be null");
        const std::string_view svg = require_text(svg_utf8, "svg_utf8");
        const auto background = optional_text(background_hex_or_null, "background_hex_or_null");
        try {
            const auto prepared = qv::svgdoc::PreparedRender::prepare(svg, width, height, crisp_edges != 0);
            OwnedBytes pixels;
            try {
                // The buffer is sized from the prepared render, not from the requested width and
                // height, because the size written back to the caller is the prepared one too.
                pixels = OwnedBytes(prepared.byteLength());
            } catch (const std::bad_alloc&) {
                throw FfiFailure("Failed to allocate " + std::to_string(prepared.width()) + "x" +
                                 std::to_string(prepared.height()) + " pixmap");
            }
            prepared.drawInto(pixels.data(), background);
            *out_width = prepared.width();
            *out_height = prepared.height();
            hand_over_bytes(std::move(pixels), out_rgba, out_len);
        } catch (const qv::svgdoc::RenderError& error) {
            throw FfiFailure(error.what());
        }
    });
}

}  // namespace

extern "C" int32_t qv_vec_render_svg_rgba(const char* svg_utf8, uint32_t width, uint32_t height,
                                          const char* background_hex_or_null, uint8_t** out_rgba,
                                          size_t* out_len, uint32_t* out_width, uint32_t* out_height,
                                          char** out_err) {
    // crisp_edges is fixed at 0 here, so this entry point always renders with crisp edges off.
    return render_entry(svg_utf8, width, height, background_hex_or_null, 0, out_rgba, out_len, out_width,
                        out_height, out_err);
}

extern "C" int32_t qv_vec_render_svg_rgba_ex(const char* svg_utf8, uint32_t width, uint32_t height,
                                             const char* background_hex_or_null, int32_t crisp_edges,
                                             uint8_t** out_rgba, size_t* out_len, uint32_t* out_width,
                                             uint32_t* out_height, char** out_err) {
    return render_entry(svg_utf8, width, height, background_hex_or_null, crisp_edges, out_rgba, out_len,
                        out_width, out_height, out_err);
}
