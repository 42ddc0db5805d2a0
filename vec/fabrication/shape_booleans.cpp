/*
 * Merges, cuts and clips filled shapes by flattening each fill to polygon contours at a fixed
 * tolerance, running polygon booleans on them and turning the results back into paths. Welding
 * folds later same-coloured, opaque, unstroked fills into an earlier one when they share area and
 * no differently painted shape drawn between them lies near. Knockout removes from each filled
 * shape whatever opaque fills drawn after it cover, so each spot keeps only its topmost paint.
 * Bounding boxes, computed once per shape, prune pairs before any boolean runs, and every rebuilt
 * shape carries an even-odd fill.
 */
#include "vec/fabrication/shape_booleans.h"

#include <optional>

namespace qv::fabrication {
namespace {

constexpr double kFlattenTolerance = 0.05;

// Boxes count as near when they overlap or lie within `slack` of each other on both axes; with
// zero slack, edges that only touch still count.
bool boxes_near(const Box& a, const Box& b, double slack) {
    return a.x0 <= b.x1 + slack && b.x0 <= a.x1 + slack && a.y0 <= b.y1 + slack && b.y0 <= a.y1 + slack;
}

ContourList fill_contours(const FabShape& shape) {
    return geometry_resolve_fill_rule(geometry_flatten_path(shape.path, kFlattenTolerance), shape.fill->rule);
}

// A shape whose path has no bounds falls back to a default-constructed box.
Box box_of(const FabShape& shape) { return path_bounds(shape.path).value_or(Box{}); }

// Every other attribute, stroke included, is copied. The shape must have a fill, since its rule is
// set without a check.
FabShape with_polygons(const FabShape& shape, const PolygonSet& set) {
    FabShape out = shape;
    out.path = geometry_offset_shapes(set);
    out.fill->rule = FillRule::evenodd;
    return out;
}

// Tests every pair of candidates, so the cost grows with the square of their count; it returns at
// the first pair whose boxes overlap or touch.
bool any_boxes_overlap(const std::vector<size_t>& indices, const std::vector<Box>& boxes) {
    for (size_t a = 0; a < indices.size(); ++a)
        for (size_t b = a + 1; b < indices.size(); ++b)
            if (boxes_near(boxes[indices[a]], boxes[indices[b]], 0.0)) return true;
    return false;
}

// The region the given shapes cover together. Their contours side by side would be read with
// the even-odd rule, which counts a spot under two of them as uncovered and so leaves a second
// layer of material there; when any two may overlap, each is first brought to outer boundaries
// and holes of opposite turning and the lot is united under the nonzero rule, by regions, since
// the lowest shapes of a traced photo lie under thousands of others and one union sweeping
// across all of them takes minutes.
ContourList covered_region(const std::vector<size_t>& covering, const std::vector<ContourList>& contours,
                           const std::vector<Box>& boxes) {
    // When there is a single cutter, or no two cutter boxes overlap, the contours cannot overlap.
    // Reading them together under even-odd then already gives their union, so no boolean runs.
    if (covering.size() < 2 || !any_boxes_overlap(covering, boxes)) {
        ContourList joined;
        for (const size_t j : covering) joined.insert(joined.end(), contours[j].begin(), contours[j].end());
        return joined;
    }
    std::vector<ContourList> oriented;
    oriented.reserve(covering.size());
    for (const size_t j : covering)
        oriented.push_back(geometry_flatten_contours(polygon_boolean(BooleanOp::simplify, contours[j], {}, FillRule::evenodd)));
    return geometry_flatten_contours(polygon_unite_groups(oriented, FillRule::nonzero));
}

}  // namespace

// Scans in paint order. Each unabsorbed weldable shape i gathers later shapes j of its colour and
// widens its group box as it grows, so a chain of touching pieces joins one after another. Only
// shapes after i can join it.
ShapeList geometry_weld_same_color(ShapeList shapes) {
    if (shapes.size() < 2) return shapes;
    const size_t n = shapes.size();
    std::vector<Box> boxes(n);
    std::vector<bool> weldable(n), absorbed(n);
    std::vector<ContourList> contours(n);
    for (size_t i = 0; i < n; ++i) {
        boxes[i] = box_of(shapes[i]);
        // Only unstroked fills of opacity 0.99 or more weld; any other shape passes through
        // unchanged, in its place.
        weldable[i] = shapes[i].fill && !shapes[i].stroke && shapes[i].fill->opacity >= 0.99;
        if (weldable[i]) contours[i] = fill_contours(shapes[i]);
    }
    ShapeList result;
    for (size_t i = 0; i < n; ++i) {
        if (absorbed[i]) continue;
        if (!weldable[i]) {
            result.push_back(std::move(shapes[i]));
            continue;
        }
        ContourList group = contours[i];
        Box group_box = boxes[i];
        bool joined = false;
        for (size_t j = i + 1; j < n; ++j) {
            if (absorbed[j] || !shapes[j].fill || !(shapes[j].fill->color == shapes[i].fill->color)) continue;
            if (!weldable[j] || !boxes_near(group_box, boxes[j], 0.5)) continue;
            bool blocked = false;
            // Welding j into i moves j's paint down to i's place. A nearby shape k drawn between
            // them that is not a same-coloured unstroked fill would then cover what j used to
            // cover, so j stays separate.
            for (size_t k = i + 1; k < j && !blocked; ++k) {
                if (absorbed[k] || !boxes_near(boxes[k], boxes[j], 0.5)) continue;
                const bool same_colour_fill =
                    shapes[k].fill && shapes[k].fill->color == shapes[j].fill->color && !shapes[k].stroke;
                blocked = !same_colour_fill;
            }
            if (blocked) continue;
            // Nearby boxes are not enough: the fills must share more than 0.01 square units, so
            // shapes that meet only along an edge or at a corner stay apart.
            if (!(geometry_intersection_area(group, false, contours[j]) > 0.01)) continue;
            ContourList united =
                geometry_flatten_contours(polygon_boolean(BooleanOp::unite, group, contours[j], FillRule::evenodd));
            // An empty union leaves j unabsorbed, free to stand alone or join a later group.
            if (united.empty()) continue;
            group = std::move(united);
            group_box = {std::min(group_box.x0, boxes[j].x0), std::min(group_box.y0, boxes[j].y0),
                         std::max(group_box.x1, boxes[j].x1), std::max(group_box.y1, boxes[j].y1)};
            absorbed[j] = true;
            joined = true;
        }
        // A shape that welded nothing keeps its original path and fill rule; only a grown group is
        // simplified and rebuilt.
        if (joined)
            result.push_back(with_polygons(shapes[i], polygon_boolean(BooleanOp::simplify, group, {}, FillRule::evenodd)));
        else
            result.push_back(std::move(shapes[i]));
    }
    return result;
}

// Only fills of opacity 0.99 or more painted later, with boxes within 0.1 units, act as cutters.
// Translucent later fills cut nothing.
ShapeList geometry_knockout_overlaps(ShapeList shapes) {
    if (shapes.size() < 2) return shapes;
    const size_t n = shapes.size();
    std::vector<Box> boxes(n);
    std::vector<ContourList> contours(n);
    for (size_t i = 0; i < n; ++i) {
        boxes[i] = box_of(shapes[i]);
        if (shapes[i].fill) contours[i] = fill_contours(shapes[i]);
    }
    ShapeList result;
    for (size_t i = 0; i < n; ++i) {
        // Shapes without a fill, or whose contours came out empty, are kept as they are.
        if (!shapes[i].fill || contours[i].empty()) {
            result.push_back(std::move(shapes[i]));
            continue;
        }
        std::vector<size_t> covering;
        for (size_t j = i + 1; j < n; ++j)
            if (shapes[j].fill && shapes[j].fill->opacity >= 0.99 && !contours[j].empty() &&
                boxes_near(boxes[j], boxes[i], 0.1))
                covering.push_back(j);
        if (covering.empty()) {
            result.push_back(std::move(shapes[i]));
            continue;
        }
        const ContourList cutters = covered_region(covering, contours, boxes);
        const double whole = geometry_contours_area(contours[i]);
        const PolygonSet remainder = polygon_boolean(BooleanOp::subtract, contours[i], cutters, FillRule::evenodd);
        const double remaining = geometry_polygon_area(remainder);
        // There is 0.01 square units of slack. With whole 100, a remainder of 99.995 keeps the
        // original path, 40 rebuilds the shape from the remainder, and 0.005 drops the shape
        // unless it has a stroke.
        if (remaining > 0.01) {
            if (remaining >= whole - 0.01)
                result.push_back(std::move(shapes[i]));
            else
                result.push_back(with_polygons(shapes[i], remainder));
        } else if (shapes[i].stroke) {
            // A fully covered shape with a stroke keeps only its stroke.
            shapes[i].fill.reset();
            result.push_back(std::move(shapes[i]));
        }
    }
    return result;
}

// Each filled shape is cut by the clip: intersection keeps the part inside it, difference the part
// outside. Unfilled shapes and pieces of 0.01 square units or less are dropped, and the pieces
// that remain lose their strokes.
ShapeList geometry_region_transform(const ShapeList& shapes, const ContourList& clip, OverlayRule rule) {
    ShapeList result;
    for (const auto& shape : shapes) {
        if (!shape.fill) continue;
        const ContourList flat = geometry_flatten_path(shape.path, kFlattenTolerance);
        if (flat.empty()) continue;
        const ContourList contours = geometry_resolve_fill_rule(flat, shape.fill->rule);
        const PolygonSet overlay =
            polygon_boolean(rule == OverlayRule::intersection ? BooleanOp::intersect : BooleanOp::subtract, contours,
                            clip, FillRule::evenodd);
        if (!(geometry_polygon_area(overlay) > 0.01)) continue;
        FabShape piece = with_polygons(shape, overlay);
        piece.stroke.reset();
        result.push_back(std::move(piece));
    }
    return result;
}

}  // namespace qv::fabrication
