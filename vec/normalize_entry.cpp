#include "vec/ffi_frame.h"
#include "vec/include/quorvel_vec.h"

using namespace qv::vec;

extern "C" int32_t qv_vec_normalize_svg(const char* svg_utf8, char** out_svg, char** out_err) {
    return ffi_guard("qv_vec_normalize_svg", out_err, [&] {
        fail_unless(out_svg != nullptr, "out_svg must not be null");
        require_text(svg_utf8, "svg_utf8");
        throw FfiFailure("SVG normalization is not available in this build");
    });
}

extern "C" int32_t qv_vec_normalize_viewbox_svg(const char* svg_utf8, int32_t preserve_text, char** out_svg,
                                                char** out_err) {
    return ffi_guard("qv_vec_normalize_viewbox_svg", out_err, [&] {
        fail_unless(out_svg != nullptr, "Output string pointer must not be null");
        require_text(svg_utf8, "svg_utf8");
        (void)preserve_text;
        throw FfiFailure("SVG viewBox normalization is not available in this build");
    });
}
