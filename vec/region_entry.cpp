#include "vec/ffi_frame.h"
#include "vec/include/quorvel_vec.h"

using namespace qv::vec;

extern "C" int32_t qv_vec_clip_replace_region(const char* parent_svg_utf8, const char* region_svg_utf8,
                                              const char* group_id_or_null, double clip_x, double clip_y,
                                              double clip_width, double clip_height, double placement_x,
                                              double placement_y, double placement_width,
                                              double placement_height, char** out_svg, char** out_err) {
    return ffi_guard("qv_vec_clip_replace_region", out_err, [&] {
        fail_unless(out_svg != nullptr, "Output string pointer must not be null");
        require_text(parent_svg_utf8, "parent_svg_utf8");
        require_text(region_svg_utf8, "region_svg_utf8");
        optional_text(group_id_or_null, "group_id_or_null");
        (void)clip_x, (void)clip_y, (void)clip_width, (void)clip_height;
        (void)placement_x, (void)placement_y, (void)placement_width, (void)placement_height;
        throw FfiFailure("Region clip and replace is not available in this build");
    });
}
