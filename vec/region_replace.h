#pragma once
// Splicing a re-traced region into its parent document.

#include <optional>
#include <string>
#include <string_view>

namespace qv::vec {

struct NormRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// Clamped into the unit square; throws FfiFailure when not finite or empty.
NormRect clip_validate_rect(NormRect rect, std::string_view name);

// The parent with its drawing inside `clip` cut away and the region's drawing, placed into
// `placement` and trimmed to `clip`, added as one group. Throws FfiFailure.
std::string clip_replace_region(std::string_view parent_svg, std::string_view region_svg,
                                std::optional<std::string_view> group_id, NormRect clip, NormRect placement);

}  // namespace qv::vec
