#pragma once
// The SwiftUI writers' reading step: every visible basic shape of the SVG as one path in root
// user units, with the paint it resolves to.

#include <optional>
#include <string>
#include <vector>

#include "engine/export/code_export_records.h"
#include "base/svg/color_utils.h"
#include "base/svg/svg_path.h"

namespace qv::SVGCodeExporter::internal {

struct SwiftUIColorSpec {
    enum class Kind { srgb, currentColor };
    Kind kind = Kind::srgb;
    double red = 0, green = 0, blue = 0;  // 0 to 1, for srgb
    double opacity = 1;
    bool operator==(const SwiftUIColorSpec&) const = default;
    // "Color.primary", "Color.primary.opacity(0.5)" or "Color(.sRGB, red: ..., opacity: ...)".
    std::string swiftExpr() const;
};

struct SwiftUIStrokeStyleSpec {
    SwiftUIColorSpec color;
    double lineWidth = 1;  // greater than 0
    std::string lineCap;   // "round", "square" or "butt"
    std::string lineJoin;  // "round", "bevel" or "miter"
    bool operator==(const SwiftUIStrokeStyleSpec&) const = default;
};

struct SwiftUILayerStyle {
    std::optional<std::string> layerName;
    std::optional<SwiftUIColorSpec> fill;
    bool eoFill = false;
    std::optional<SwiftUIStrokeStyleSpec> stroke;
    bool operator==(const SwiftUILayerStyle&) const = default;
};

struct CollectedVectorPath {
    SVGPath path;  // every transform applied
    SwiftUILayerStyle style;
};

struct CollectedVectorPaths {
    ViewBox viewBox;
    std::vector<CollectedVectorPath> paths;  // document order
};

// Refit into the icon grid when asked, else outline live text and move the view box to 0 0;
// then collect.
CollectedVectorPaths collectVectorPaths(const std::string& svgText, const SVGCodeExportOptions& options);

}  // namespace qv::SVGCodeExporter::internal
