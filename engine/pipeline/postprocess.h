#pragma once
// Post-processing of a repaired model candidate: map its view box from the whole
// model canvas back onto the source image (unpadding), optionally drop a synthetic
// background, snap flat colours to the source, and collect group ids as layer names.
// The background removal itself is the SVG toolkit's (base/svg/postprocess_background.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/imaging/rgba_image.h"
#include "engine/pipeline/color_snap.h"
#include "engine/pipeline/preprocess.h"

namespace qv {

struct PostprocessReport {
    bool unpadded = false;
    bool backgroundStripped = false;
    std::int64_t colorsSnapped = 0;
    std::vector<std::string> layerNames;

    bool operator==(const PostprocessReport&) const = default;
};

namespace Postprocess {

struct PostprocessedSVG {
    std::string svg;
    PostprocessReport report;
};

struct UnpaddedSVG {
    std::string svg;
    bool unpadded = false;
    bool bgStripped = false;
};

// Unpad, then (when colorSnap) snap colours, then collect layer names. Any step's
// error ends the pass.
PostprocessedSVG postprocessSVG(const std::string& svg, const RGBAImage& origRGBA,
                                const CanvasGeometry& geometry, bool colorSnap,
                                std::optional<bool> stripBackground);

// An absent stripBackground strips only when the source has transparency. Throws
// SVGRepairError; the view-box normalisation's errors pass through.
UnpaddedSVG unpadSVG(const std::string& svg, const CanvasGeometry& geometry,
                     std::optional<bool> stripBackground);

// Ids of every "g" element in document order, repeats included.
std::vector<std::string> extractLayerNames(const std::string& svg);

}  // namespace Postprocess

template <>
struct RecordTable<PostprocessReport> {
    using R = PostprocessReport;
    static constexpr std::string_view name = "PostprocessReport";
    static constexpr auto members = std::tuple{
        field("unpadded", &R::unpadded),
        field("backgroundStripped", &R::backgroundStripped),
        field("colorsSnapped", &R::colorsSnapped),
        field("layerNames", &R::layerNames),
    };
};

// Read as the JSON library converts (LibraryRecordFamily).
void to_json(nlohmann::json& j, const PostprocessReport& report);
void to_json(nlohmann::ordered_json& j, const PostprocessReport& report);
void from_json(const nlohmann::json& j, PostprocessReport& report);
void from_json(const nlohmann::ordered_json& j, PostprocessReport& report);

}  // namespace qv
