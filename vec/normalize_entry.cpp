/*
 * C entry points that normalize SVG text. Each one checks its pointer arguments, passes the text
 * to the rewrites in normalize_svg, and returns the result through out_svg. Failures thrown inside
 * the lambda are left to ffi_guard, which receives the call's name and out_err.
 */
#include "vec/ffi_frame.h"
#include "vec/include/quorvel_vec.h"
#include "vec/normalize_svg.h"

using namespace qv::vec;

extern "C" int32_t qv_vec_normalize_svg(const char* svg_utf8, char** out_svg, char** out_err) {
    return ffi_guard("qv_vec_normalize_svg", out_err, [&] {
        fail_unless(out_svg != nullptr, "out_svg must not be null");
        const auto svg = require_text(svg_utf8, "svg_utf8");
        // A C string cannot carry a NUL byte, so the last argument is the prefix of the failure
        // text used when the output holds one.
        hand_over_text(normalize_svg_tree(svg), out_svg, "SVG contains NUL byte: ");
    });
}

extern "C" int32_t qv_vec_normalize_viewbox_svg(const char* svg_utf8, int32_t preserve_text, char** out_svg,
                                                char** out_err) {
    return ffi_guard("qv_vec_normalize_viewbox_svg", out_err, [&] {
        fail_unless(out_svg != nullptr, "Output string pointer must not be null");
        const auto svg = require_text(svg_utf8, "svg_utf8");
        // Any nonzero preserve_text counts as true.
        hand_over_text(normalize_viewbox_svg(svg, preserve_text != 0), out_svg, "Output contains NUL byte: ");
    });
}
