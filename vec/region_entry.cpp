/*
 * C entry point that replaces a rectangle of a parent SVG with a region SVG. It checks the output
 * pointer and the text arguments, then packs the four clip numbers and the four placement numbers
 * into normalized rectangles. The rewritten SVG comes back through out_svg.
 */
#include "vec/ffi_frame.h"
#include "vec/include/quorvel_vec.h"
#include "vec/region_replace.h"

using namespace qv::vec;

extern "C" int32_t qv_vec_clip_replace_region(const char* parent_svg_utf8, const char* region_svg_utf8,
                                              const char* group_id_or_null, double clip_x, double clip_y,
                                              double clip_width, double clip_height, double placement_x,
                                              double placement_y, double placement_width,
                                              double placement_height, char** out_svg, char** out_err) {
    return ffi_guard("qv_vec_clip_replace_region", out_err, [&] {
        fail_unless(out_svg != nullptr, "Output string pointer must not be null");
        const auto parent = require_text(parent_svg_utf8, "parent_svg_utf8");
        const auto region = require_text(region_svg_utf8, "region_svg_utf8");
        // The group id may be null. clip_replace_region then falls back to its own default id.
        const auto group_id = optional_text(group_id_or_null, "group_id_or_null");
        const std::string svg =
            clip_replace_region(parent, region, group_id, {clip_x, clip_y, clip_width, clip_height},
                                {placement_x, placement_y, placement_width, placement_height});
        hand_over_text(svg, out_svg, "Output contains NUL byte: ");
    });
}
