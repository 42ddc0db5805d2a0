#include "vec/fabrication/background_plate.h"
#include "vec/fabrication/dxf_export.h"
#include "vec/fabrication/path_closing.h"
#include "vec/fabrication/presets.h"
#include "vec/fabrication/shape_booleans.h"
#include "vec/fabrication/shape_writer.h"
#include "vec/fabrication/stroke_expansion.h"

namespace qv::fabrication {
namespace {

// The three machine layers: laser software maps each colour to one operation.
struct LaserLayer {
    const char* code;
    const char* hex;
    RGB color;
    const char* operation;
};
constexpr LaserLayer kCut{"C00", "#000000", {0, 0, 0}, "Cut / Outer Contour"};
constexpr LaserLayer kEngrave{"C01", "#0000ff", {0, 0, 255}, "Engrave / Solid Fill"};
constexpr LaserLayer kScore{"C02", "#ff0000", {255, 0, 0}, "Score / Open Vector Line"};

// Laser software reads lines this thin as vector paths to follow rather than areas to fill.
constexpr double kHairline = 0.1;
// The flattening tolerance of the cut contour, in document units: far below a beam's width.
constexpr double kCutFlattenTolerance = 0.05;
// Width in millimetres when the request names none.
constexpr double kDefaultWidthMm = 100;

FabStroke hairline(RGB color, LineCap cap, LineJoin join) {
    FabStroke stroke;
    stroke.color = color;
    stroke.width = kHairline;
    stroke.cap = cap;
    stroke.join = join;
    return stroke;
}

// An unfilled stroke with an open end is a line to score, not an area.
bool is_score_line(const FabShape& shape) {
    return !shape.fill && shape.stroke && geometry_count_open_paths(shape.path) > 0;
}

nlohmann::json layer_map(double width_mm) {
    nlohmann::json layers = nlohmann::json::array();
    for (const LaserLayer& layer : {kCut, kEngrave, kScore})
        layers.push_back({{"hex", layer.hex}, {"id", layer.code}, {"operation", layer.operation}});
    return {{"layers", layers}, {"physical_width_mm", width_mm}};
}

}  // namespace

PresetBundle preset_lightburn_laser(std::string_view svg_text, const PresetSpec& spec) {
    const PresetDocument parsed = presets_parse_svg(svg_text, true);
    const double W = parsed.canvas.width, H = parsed.canvas.height;
    ShapeList shapes = svg_collect_tree_shapes(parsed.document);
    if (spec.strip_background.value_or(true)) fabrication_detect_background(shapes, W, H);

    // Score lines leave the list at once; everything else is area to engrave.
    ShapeList body, score_lines;
    for (auto& shape : shapes) {
        if (is_score_line(shape)) {
            shape.layer_id = std::string(kScore.code) + "-Score";
            shape.stroke = hairline(kScore.color, LineCap::round, LineJoin::round);
            score_lines.push_back(std::move(shape));
        } else {
            body.push_back(std::move(shape));
        }
    }

    // Areas: closed, opaque, knocked out and then welded, as for vinyl.
    body = geometry_expand_strokes(std::move(body));
    presets_close_and_make_opaque(body);
    body = geometry_knockout_overlaps(std::move(body));
    body = geometry_weld_same_color(std::move(body));

    // Every area is engraved in the engrave colour, and its outline feeds the outer cut.
    std::vector<ContourList> cut_areas;
    for (auto& shape : body) {
        if (shape.fill)
            cut_areas.push_back(geometry_resolve_fill_rule(geometry_flatten_path(shape.path, kCutFlattenTolerance),
                                                           shape.fill->rule));
        shape.layer_id = std::string(kEngrave.code) + "-Engrave";
        shape.fill = FabFill{kEngrave.color, 1, FillRule::evenodd};
        shape.stroke.reset();
    }

    // The outer cut: one path around all areas together, holes kept.
    ShapeList final_shapes;
    if (!cut_areas.empty()) {
        const PolygonSet outline = polygon_unite_groups(cut_areas);
        if (!outline.empty()) {
            FabShape cut;
            cut.layer_id = std::string(kCut.code) + "-Cut";
            cut.element_id = "lightburn-outer-cut";
            cut.path = geometry_offset_shapes(outline);
            cut.stroke = hairline(kCut.color, LineCap::butt, LineJoin::miter);
            final_shapes.push_back(std::move(cut));
        }
    }
    for (auto& shape : body) final_shapes.push_back(std::move(shape));
    for (auto& shape : score_lines) final_shapes.push_back(std::move(shape));

    const double width_mm = presets_width_mm(spec, kDefaultWidthMm);
    PresetBundle bundle;
    bundle.preset_id = "lightburn_laser";
    bundle.preset_name = "LightBurn Laser / CNC";
    bundle.preview_svg = geometry_write_svg_document(final_shapes, width_mm, std::string("mm"), {}, W, H);
    bundle.audit = fabrication_audit_svg(bundle.preview_svg);
    DXFExportOptions dxf_options;
    dxf_options.physical_width = width_mm;
    dxf_options.units = "mm";
    dxf_options.version = "R12";
    dxf_options.use_splines = false;
    const std::string dxf = export_dxf(bundle.preview_svg, dxf_options);
    bundle.metadata = layer_map(width_mm);
    bundle.color_specs = presets_build_color_specs(final_shapes, "lightburn-layer");

    presets_pack_bundle(bundle, {{"lightburn_laser.svg", bundle.preview_svg},
                                 {"lightburn_laser_r12.dxf", dxf},
                                 {"layer_map.json", presets_json_file(bundle.metadata)}});
    return bundle;
}

}  // namespace qv::fabrication
