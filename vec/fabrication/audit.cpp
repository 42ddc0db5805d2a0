/*
 * Audits SVG text for cutting-machine readiness and exposes the result as a record, as JSON, and
 * through a second, looser readiness check. fabrication_audit_svg reads the text twice. First it
 * reads the raw markup to count text, image and use elements and to note a viewBox offset. Then it
 * reads a normalised tree without live text, whose shapes feed the node, open-path, stroke and
 * colour counts, a background-plate test and a same-colour overlap count. ready_for_cut and the
 * readable issue list are derived last from the filled-in fields.
 */
#include "vec/fabrication/audit.h"

#include <optional>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "base/json/record_codec.h"

#include "vec/fabrication/background_plate.h"
#include "vec/fabrication/curve_geometry.h"
#include "vec/fabrication/fabrication_document.h"
#include "vec/fabrication/path_closing.h"
#include "vec/fabrication/polygon_ops.h"
#include "vec/fabrication/shape_writer.h"

namespace qv::fabrication {
namespace {

// The pair test is quadratic; beyond this many shapes it is not run at all.
constexpr size_t kMaxShapesForPairTest = 256;
// Overlap areas are measured on outlines this close to the curves.
constexpr double kPairFlattenTolerance = 0.1;
// Less shared area than this is rounding along a common edge, not an overlap.
constexpr double kMinimumOverlapArea = 0.01;
// Above this many nodes a cutter's software slows down and a simplification pays.
constexpr uint64_t kHighNodeCount = 500;

// Returns the element id if the shape has one. Otherwise it returns the layer id, '#' and the
// position, so layer L at position 5 gives "L#5".
std::string shape_identifier(const FabShape& shape, size_t position) {
    return shape.element_id ? *shape.element_id : shape.layer_id + "#" + std::to_string(position);
}

// Keeps distinct hex colours in first-seen order; a fill and a stroke of the same colour count
// once.
void add_colour(FabricationAudit& audit, std::unordered_set<std::string>& seen, RGB color) {
    std::string hex = geometry_color_hex(color);
    if (seen.insert(hex).second) audit.colors.push_back(std::move(hex));
}

void count_shapes(const ShapeList& shapes, FabricationAudit& audit) {
    std::unordered_set<std::string> seen_ids, seen_colours;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const FabShape& shape = shapes[i];
        audit.total_nodes += geometry_path_node_count(shape.path);
        if (const size_t open = geometry_count_open_paths(shape.path); open > 0) {
            audit.open_paths += open;
            // Positions passed here are i + 1, so identifiers count from 1.
            std::string id = shape_identifier(shape, i + 1);
            // Each identifier is listed once even when several shapes share an element id, while
            // open_paths still adds every open subpath.
            if (seen_ids.insert(id).second) audit.open_path_ids.push_back(std::move(id));
        }
        // Any shape with a stroke counts as one unexpanded stroke, filled or not.
        if (shape.stroke) ++audit.unexpanded_strokes;
        if (shape.fill) add_colour(audit, seen_colours, shape.fill->color);
        if (shape.stroke) add_colour(audit, seen_colours, shape.stroke->color);
    }
    // color_count is set after the loop, from the distinct list.
    audit.color_count = audit.colors.size();
}

// Boxes meet when they overlap or touch on both axes, so a shared edge passes here and is left to
// the area test.
bool boxes_meet(const Box& a, const Box& b) {
    return b.x1 >= a.x0 && b.y1 >= a.y0 && a.x1 >= b.x0 && a.y1 >= b.y0;
}

// Same-coloured filled shapes (strokes excluded: their outline is cut anyway) that overlap:
// boxes first, polygons only for pairs whose boxes meet, each shape flattened at most once.
uint64_t count_overlapping_pairs(const ShapeList& shapes) {
    // Above 256 shapes the count is reported as 0.
    if (shapes.size() > kMaxShapesForPairTest) return 0;
    const size_t n = shapes.size();
    std::vector<std::optional<Box>> boxes(n);
    std::vector<std::optional<ContourList>> contours(n);
    for (size_t i = 0; i < n; ++i)
        if (shapes[i].fill && !shapes[i].stroke) boxes[i] = path_bounds(shapes[i].path);
    // Contours are built only for shapes that reach the area test, then reused for every later
    // pair they are in.
    auto contours_of = [&](size_t i) -> const ContourList& {
        if (!contours[i]) contours[i] = geometry_flatten_path(shapes[i].path, kPairFlattenTolerance);
        return *contours[i];
    };
    uint64_t pairs = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!boxes[i]) continue;
        for (size_t j = i + 1; j < n; ++j) {
            // j needs a box too, which implies a fill, and the same colour. Since j > i, each pair
            // is counted once.
            if (!boxes[j] || !(shapes[i].fill->color == shapes[j].fill->color)) continue;
            if (!boxes_meet(*boxes[i], *boxes[j])) continue;
            // Only shape i's fill rule is passed to the intersection.
            const bool nonzero = shapes[i].fill->rule == FillRule::nonzero;
            // Shared area must exceed 0.01, so two squares touching along an edge are not a pair.
            if (geometry_intersection_area(contours_of(i), nonzero, contours_of(j)) > kMinimumOverlapArea) ++pairs;
        }
    }
    return pairs;
}

// The findings, in the order people read them: closure first, the node count last.
std::vector<std::string> list_issues(const FabricationAudit& a) {
    std::vector<std::string> issues;
    auto count = [](uint64_t n) { return std::to_string(n); };
    if (a.open_paths > 0)
        issues.push_back(count(a.open_paths) +
                         " open path(s) detected \u2014 may fail laser cut closure or Cricut flood-fill.");
    if (a.unexpanded_strokes > 0)
        issues.push_back(count(a.unexpanded_strokes) +
                         " unexpanded stroke(s) \u2014 expand strokes into closed outlines for plotters/laser cutters.");
    if (a.use_element_count > 0)
        issues.push_back(count(a.use_element_count) +
                         " <use> symbol reference(s) \u2014 normalize to explicit paths before CAM export.");
    if (a.nonzero_viewbox_origin)
        issues.push_back("Non-zero viewBox origin \u2014 normalize to 0 0 origin for Cricut Design Space / LightBurn.");
    if (a.overlapping_same_color_pairs > 0)
        issues.push_back(count(a.overlapping_same_color_pairs) +
                         " overlapping same-color shape pair(s) \u2014 weld to eliminate double-cut passes.");
    if (a.live_text_count > 0)
        issues.push_back(count(a.live_text_count) +
                         " live <text> element(s) \u2014 convert to outlines or embed fonts before cutting.");
    if (a.embedded_raster_count > 0)
        issues.push_back(count(a.embedded_raster_count) +
                         " embedded raster <image> element(s) \u2014 trace or remove before cutting.");
    if (a.has_background_rect)
        issues.push_back("Full-canvas background plate present \u2014 strip before vinyl/laser cutting.");
    // The node count is a finding only above 500; exactly 500 gives none.
    if (a.total_nodes > kHighNodeCount)
        issues.push_back("High node count (" + count(a.total_nodes) + " nodes) \u2014 consider curve simplification.");
    return issues;
}

}  // namespace

FabricationAudit fabrication_audit_svg(std::string_view svg_text) {
    FabricationAudit audit;

    // Markup counts: what the normalised tree no longer shows.
    const ParsedXml xml = read_xml_or_fail(svg_text);
    // These counts come from the markup parse; the second read drops live text, so text would not
    // appear in its shapes.
    audit.live_text_count = xml.facts.text_count;
    audit.embedded_raster_count = xml.facts.image_count;
    audit.use_element_count = xml.facts.use_count;
    audit.nonzero_viewbox_origin = xml.facts.view_box_offset;

    // The drawing without its live text.
    const ReadDocument document = read_tree_or_fail(svg_text, false);
    const CanvasSize canvas = canvas_size(document.tree);
    const ShapeList shapes = svg_collect_tree_shapes(document);
    // total_paths counts collected shapes, not subpaths.
    audit.total_paths = shapes.size();

    count_shapes(shapes, audit);
    // A plate is present when background_plate_length finds a positive length against the canvas
    // size.
    audit.has_background_rect = background_plate_length(shapes, canvas.width, canvas.height) > 0;
    audit.overlapping_same_color_pairs = count_overlapping_pairs(shapes);

    // Strokes, overlaps, a plate and the node count are findings, not obstacles.
    audit.ready_for_cut = audit.total_paths > 0 && audit.open_paths == 0 && audit.use_element_count == 0 &&
                          audit.live_text_count == 0 && audit.embedded_raster_count == 0 &&
                          !audit.nonzero_viewbox_origin;
    // Issues are built after every count and ready_for_cut are set, so each finding reflects final
    // values.
    audit.issues = list_issues(audit);
    return audit;
}

nlohmann::ordered_json fabrication_audit_to_json(const FabricationAudit& audit) {
    nlohmann::ordered_json json;
    // RecordJSON writes the fields into an ordered_json, which keeps the order they are written
    // in.
    RecordJSON::write(json, audit);
    return json;
}

// This check is looser than ready_for_cut: use elements and a non-zero viewBox origin do not block
// it.
bool audit_cricut_ready(const FabricationAudit& audit) {
    return audit.open_paths == 0 && audit.embedded_raster_count == 0 && audit.live_text_count == 0 &&
           audit.total_paths > 0;
}

}  // namespace qv::fabrication
