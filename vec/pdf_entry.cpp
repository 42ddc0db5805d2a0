/*
 * C entry point that renders SVG text to PDF bytes at the given page size. It hands a copy of
 * those bytes to the caller through out_pdf and out_len.
 */
#include <new>
#include <span>

#include "vec/ffi_frame.h"
#include "vec/include/quorvel_vec.h"
#include "vec/svgdoc/pixmap_render.h"
#include "vec/svgdoc/vector_pdf.h"

extern "C" int32_t qv_vec_render_svg_pdf(const char* svg_utf8, uint32_t page_width, uint32_t page_height,
                                         uint8_t** out_pdf, size_t* out_len, char** out_err) {
    using namespace qv::vec;
    return ffi_guard("qv_vec_render_svg_pdf", out_err, [&] {
        fail_unless(out_pdf != nullptr && out_len != nullptr, "Output pointer must not be null");
        const std::string_view svg = require_text(svg_utf8, "svg_utf8");
        try {
            const auto pdf = qv::svgdoc::renderSvgToPDF(svg, page_width, page_height);
            hand_over_bytes(OwnedBytes::copy_of(std::span<const uint8_t>(pdf)), out_pdf, out_len);
        } catch (const qv::svgdoc::RenderError& error) {
            // Render errors become FfiFailure carrying the renderer's message; other exceptions
            // are left to ffi_guard.
            throw FfiFailure(error.what());
        }
    });
}
