#include "vec/fabrication/background_plate.h"

#include <array>
#include <cmath>
#include <string_view>

#include "base/strings/strings.h"
#include "vec/fabrication/curve_geometry.h"
#include "vec/fabrication/polygon_ops.h"

namespace qv::fabrication {
namespace {

// A plate may stop this close to an edge (scanned or traced plates rarely reach it exactly).
constexpr double kEdgeReach = 0.04;
// A plate spans at least this share of each side.
constexpr double kMinimumSpan = 0.92;
// A plate's outline encloses at least this share of the canvas; a circle touching all four
// edges encloses only 79%.
constexpr double kMinimumCoveredArea = 0.9;
// Fine enough that a canvas-sized rounded rectangle keeps its area to a fraction of a percent.
constexpr double kOutlineFlattenTolerance = 0.1;

constexpr std::array<std::string_view, 3> kBackgroundLayerIds = {"bg", "canvas-bg", "background"};

bool box_covers_canvas(const Box& box, double width, double height) {
    if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1))
        return false;
    return box.x0 <= kEdgeReach * width && box.y0 <= kEdgeReach * height && box.x1 >= (1 - kEdgeReach) * width &&
           box.y1 >= (1 - kEdgeReach) * height && box.x1 - box.x0 >= kMinimumSpan * width &&
           box.y1 - box.y0 >= kMinimumSpan * height;
}

// Area inside the path's outer outlines: holes filled in, overlapping outlines counted once.
double outline_area(const FabShape& shape) {
    const FillRule rule = shape.fill ? shape.fill->rule : FillRule::nonzero;
    const PolygonSet filled =
        polygon_boolean(BooleanOp::simplify, geometry_flatten_path(shape.path, kOutlineFlattenTolerance), {}, rule);
    ContourList outers;
    for (const auto& polygon : filled)
        if (!polygon.contours.empty()) outers.push_back(polygon.contours.front());
    return geometry_polygon_area(polygon_boolean(BooleanOp::simplify, outers, {}, FillRule::nonzero));
}

bool is_background_layer(const std::string& layer_id) {
    const std::string lower = strings::toLower(layer_id);
    for (auto id : kBackgroundLayerIds)
        if (lower == id) return true;
    return false;
}

}  // namespace

bool shape_covers_canvas(const FabShape& shape, double width, double height) {
    const auto box = path_bounds(shape.path);
    if (!box || !box_covers_canvas(*box, width, height)) return false;
    return outline_area(shape) >= kMinimumCoveredArea * width * height;
}

std::size_t background_plate_length(const ShapeList& shapes, double width, double height) {
    if (shapes.empty()) return 0;
    const std::string& first_layer = shapes.front().layer_id;
    // Covering shapes at the front of a background layer's run; the first that does not cover
    // ends the count.
    std::size_t covering = 0;
    if (is_background_layer(first_layer)) {
        while (covering < shapes.size() && shapes[covering].layer_id == first_layer &&
               shape_covers_canvas(shapes[covering], width, height))
            ++covering;
        const bool whole_run = covering == shapes.size() || shapes[covering].layer_id != first_layer;
        if (whole_run) return covering;
        // a broken run leaves the first shape alone to be judged, and it was judged already
        return covering > 0 ? 1 : 0;
    }
    return shape_covers_canvas(shapes.front(), width, height) ? 1 : 0;
}

void fabrication_detect_background(ShapeList& shapes, double width, double height) {
    const std::size_t plate = background_plate_length(shapes, width, height);
    shapes.erase(shapes.begin(), shapes.begin() + static_cast<std::ptrdiff_t>(plate));
}

}  // namespace qv::fabrication
