/*
 * Cuts a rectangular hole out of a parent SVG's shapes and fills it with a region SVG's shapes,
 * scaled into a placement rectangle. Both rectangles arrive as fractions of the parent's size and
 * are checked and clamped first. Parent shapes outside the hole are kept, unstroked ones wholly
 * inside are dropped, and the rest are cut by difference. Region shapes are mapped and tagged with
 * the group id, then kept, dropped or cut by intersection. The result is written as plain shapes
 * at the parent's size.
 */
#include "vec/region_replace.h"

#include <algorithm>
#include <cmath>

#include "base/strings/strings.h"
#include "vec/fabrication/curve_geometry.h"
#include "vec/fabrication/shape_booleans.h"
#include "vec/fabrication/shape_collect.h"
#include "vec/fabrication/shape_writer.h"
#include "vec/fabrication/stroke_expansion.h"
#include "vec/ffi_frame.h"

namespace qv::vec {
namespace fab = qv::fabrication;
namespace {

// With this slack, a box that only touches the hole's edge counts as disjoint, and one that pokes
// out by less than it counts as inside.
constexpr double kEdgeSlack = 0.0001;

struct Hole {
    double x0, y0, x1, y1;
};

// For example, a box with x1 = 10.00005 against a hole with x0 = 10 is disjoint.
bool disjoint(const fab::Box& b, const Hole& h) {
    return b.x1 <= h.x0 + kEdgeSlack || b.x0 >= h.x1 - kEdgeSlack || b.y1 <= h.y0 + kEdgeSlack ||
           b.y0 >= h.y1 - kEdgeSlack;
}

bool inside(const fab::Box& b, const Hole& h) {
    return b.x0 >= h.x0 - kEdgeSlack && b.y0 >= h.y0 - kEdgeSlack && b.x1 <= h.x1 + kEdgeSlack &&
           b.y1 <= h.y1 + kEdgeSlack;
}

fab::ReadDocument parse_or_fail(std::string_view text, const char* prefix) {
    try {
        return fab::read_svg_document(text, false);
    } catch (const std::exception& error) {
        throw FfiFailure(std::string(prefix) + error.what());
    }
}

// The shape's stroke turned into outlines beside its fill, then every piece overlaid with the hole.
fab::ShapeList cut(fab::FabShape shape, const fab::ContourList& hole, fab::OverlayRule rule) {
    fab::ShapeList pieces;
    pieces.push_back(std::move(shape));
    // Only a stroked shape is expanded, and every resulting piece is then overlaid with the hole.
    if (pieces.front().stroke) pieces = fab::geometry_expand_strokes(std::move(pieces));
    return fab::geometry_region_transform(pieces, hole, rule);
}

void append(fab::ShapeList& to, fab::ShapeList pieces) {
    for (auto& p : pieces) to.push_back(std::move(p));
}

fab::FabPath mapped(const fab::FabPath& path, double sx, double sy, double tx, double ty) {
    fab::FabPath out = path;
    // Scales first, then translates: (x, y) becomes (sx·x + tx, sy·y + ty).
    auto map = [&](fab::Point& p) { p = {sx * p.x + tx, sy * p.y + ty}; };
    for (auto& e : out)
        std::visit(
            [&](auto& el) {
                // The requires checks pick the points an element has: p, c, or the pair c1 and c2.
                // Elements with none of them pass unchanged.
                if constexpr (requires { el.p; }) map(el.p);
                if constexpr (requires { el.c; }) map(el.c);
                if constexpr (requires { el.c1; }) map(el.c1), map(el.c2);
            },
            e);
    return out;
}

}  // namespace

NormRect clip_validate_rect(NormRect r, std::string_view name) {
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height))
        throw FfiFailure("Non-finite normalized coordinates in " + std::string(name));
    // Edges are clamped to 0..1 before measuring, so only the part inside survives: x -0.2 with
    // width 0.5 gives x 0 and width 0.3. A width or height of 0.0001 or less then fails as zero
    // area.
    const double right = std::clamp(r.x + r.width, 0.0, 1.0), bottom = std::clamp(r.y + r.height, 0.0, 1.0);
    const double x = std::clamp(r.x, 0.0, 1.0), y = std::clamp(r.y, 0.0, 1.0);
    const double width = right - x, height = bottom - y;
    if (width <= 0.0001 || height <= 0.0001)
        throw FfiFailure("Normalized " + std::string(name) + " rectangle has zero area");
    return {x, y, width, height};
}

std::string clip_replace_region(std::string_view parent_svg, std::string_view region_svg,
                                std::optional<std::string_view> group_id_arg, NormRect clip_arg,
                                NormRect placement_arg) {
    const NormRect clip = clip_validate_rect(clip_arg, "clip_norm");
    const NormRect placement = clip_validate_rect(placement_arg, "placement_norm");
    const fab::ReadDocument parent = parse_or_fail(parent_svg, "Parent SVG parse failed: ");
    const fab::ReadDocument region = parse_or_fail(region_svg, "Region SVG parse failed: ");

    // Sizes are rounded to float precision and held at no less than 1.
    auto size = [](double v) { return std::max(static_cast<double>(static_cast<float>(v)), 1.0); };
    const double W = size(parent.tree.width), H = size(parent.tree.height);
    const double Wr = size(region.tree.width), Hr = size(region.tree.height);
    const Hole hole{clip.x * W, clip.y * H, (clip.x + clip.width) * W, (clip.y + clip.height) * H};
    const fab::ContourList hole_polygon{{{hole.x0, hole.y0}, {hole.x1, hole.y0}, {hole.x1, hole.y1}, {hole.x0, hole.y1}}};
    // For example, a parent 200 wide, a region 100 wide and a placement width of 0.5 give sx =
    // 0.5·200/100 = 1.
    const double sx = placement.width * W / Wr, sy = placement.height * H / Hr;
    const double tx = placement.x * W, ty = placement.y * H;

    // A missing or blank id becomes "region-retrace-1".
    std::string group_id(group_id_arg ? strings::trimAsciiSpace(*group_id_arg) : std::string_view{});
    if (group_id.empty()) group_id = "region-retrace-1";

    fab::ShapeList result;
    for (auto& shape : fab::svg_collect_tree_shapes(parent)) {
        const auto box = fab::path_bounds(shape.path);
        // Parent shapes without bounds pass through untouched.
        if (!box || disjoint(*box, hole)) {
            result.push_back(std::move(shape));
        } else if (inside(*box, hole) && !shape.stroke) {
            continue;
        } else {
            append(result, cut(std::move(shape), hole_polygon, fab::OverlayRule::difference));
        }
    }
    for (auto& shape : fab::svg_collect_tree_shapes(region)) {
        shape.path = mapped(shape.path, sx, sy, tx, ty);
        // The stroke width is scaled by the mean of the two scales, so sx 1 and sy 3 multiply it
        // by 2.
        if (shape.stroke) shape.stroke->width *= (sx + sy) / 2;
        shape.layer_id = group_id;
        const auto box = fab::path_bounds(shape.path);
        // Unlike parent shapes, region shapes without bounds or outside the hole are dropped.
        if (!box || disjoint(*box, hole)) continue;
        if (inside(*box, hole)) {
            result.push_back(std::move(shape));
        } else {
            append(result, cut(std::move(shape), hole_polygon, fab::OverlayRule::intersection));
        }
    }
    // Region shapes follow the parent's in the list, so they are written after them.
    return fab::geometry_write_svg_plain(result, {}, W, H);
}

}  // namespace qv::vec
