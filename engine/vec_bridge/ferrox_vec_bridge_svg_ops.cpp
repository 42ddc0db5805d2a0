/*
 * Passes SVG text through the library's normalizers and its region clip-replace, each through
 * callStringResult so that the result is an owned string.
 */
#include "engine/vec_bridge/ferrox_vec_bridge.h"
#include "engine/vec_bridge/library_call_frame.h"
#include "vec/include/quorvel_vec.h"

namespace qv::FerroxVecBridge {

std::string normalizeSVG(const std::string& svg) {
    return callStringResult("Unknown SVG normalization error",
                            [&](char** out, char** err) { return qv_vec_normalize_svg(svg.c_str(), out, err); });
}

std::string normalizeViewBoxSVG(const std::string& svg, bool preserveText) {
    return callStringResult("Unknown SVG viewBox normalization error", [&](char** out, char** err) {
        return qv_vec_normalize_viewbox_svg(svg.c_str(), preserveText ? 1 : 0, out, err);
    });
}

std::string clipReplaceRegion(const std::string& parentSVG, const std::string& regionSVG,
                              const NormalizedRect& bboxNorm,
                              const std::optional<NormalizedRect>& regionPlacementNorm,
                              const std::string& groupID) {
    // Both rectangles are clamped into the unit square before the call, so the library never
    // receives a negative size or a side past 1; example: x 0.8, width 0.5 gives x 0.8, width 0.2.
    const NormalizedRect clip = bboxNorm.clamped();
    // Without an explicit placement, the region goes back exactly where it was clipped.
    const NormalizedRect placement = regionPlacementNorm ? regionPlacementNorm->clamped() : clip;
    return callStringResult("Unknown region clip-replace error", [&](char** out, char** err) {
        return qv_vec_clip_replace_region(parentSVG.c_str(), regionSVG.c_str(), groupID.c_str(), clip.x, clip.y,
                                          clip.width, clip.height, placement.x, placement.y, placement.width,
                                          placement.height, out, err);
    });
}

}  // namespace qv::FerroxVecBridge
