#pragma once
// Detection and removal of a synthetic background that covers the whole canvas:
// pure document operations shared by SVG edits and the conversion pipeline.

#include <optional>
#include <string_view>
#include <vector>

#include "base/svg/color_utils.h"
#include "base/svg/xml_document.h"

namespace qv::Postprocess {

struct PathBBox {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    bool operator==(const PathBBox&) const = default;
};

// Removes the first painted child of the root when it (or a "background", "bg" or
// "canvas-bg" group of such elements) covers one of the rectangles; true when removed.
bool stripSyntheticBackground(XMLElement& root, const std::vector<ViewBox>& rects);
// A rect or straight-line path that spans at least one rectangle nearly edge to edge.
bool isFullCanvasElement(const XMLElement& element, const std::vector<ViewBox>& rects);
// Bounds of path data made only of absolute M, L, H, V and Z commands; none otherwise.
std::optional<PathBBox> approxPathBBox(std::string_view pathData);

} // namespace qv::Postprocess
