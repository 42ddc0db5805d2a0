#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vec/fabrication/background_plate.h"
#include "vec/fabrication/colour_science.h"
#include "vec/fabrication/eps_export.h"
#include "vec/fabrication/presets.h"
#include "vec/fabrication/shape_booleans.h"
#include "vec/fabrication/shape_writer.h"
#include "vec/fabrication/stroke_expansion.h"

namespace qv::fabrication {
namespace {

// Inks when the request names none, and the most screens a press takes.
constexpr std::size_t kDefaultInks = 4;
constexpr std::size_t kMaxInks = 8;
// Document units per point (96 per inch against 72).
constexpr double kUnitsPerPoint = 4.0 / 3.0;
// The least choke that still keeps white from showing at a plate's edge, in document units.
constexpr double kMinChokeUnits = 0.25;
// Traps thinner than this (document units) are lost in the mesh; they are not made.
constexpr double kMinTrapUnits = 0.05;
// Flattening tolerance of underbase and trap outlines, in document units.
constexpr double kFlattenTolerance = 0.05;
// An underbase of this area or less (square units) has been eroded away.
constexpr double kErodedArea = 0.001;
// Bezier handle length of a quarter circle, as a share of the radius.
constexpr double kCircleHandle = 0.5522847498;

struct InkPlate {
    RGB color;
    ShapeList shapes;
};

FabShape mark_shape(const std::string& element_id, FabPath path, double width) {
    FabShape shape;
    shape.layer_id = "registration-marks";
    shape.element_id = element_id;
    shape.path = std::move(path);
    FabStroke stroke;
    stroke.width = width;
    stroke.cap = LineCap::round;
    stroke.join = LineJoin::miter;
    shape.stroke = stroke;
    return shape;
}

// A circle with a cross near each corner, sized from the canvas's shorter side.
ShapeList registration_marks(double W, double H) {
    const double s = std::max(0.03 * std::min(W, H), 8.0);
    const double r = 0.45 * s, a = 1.4 * r, w = std::max(0.08 * s, 0.75), m = 0.8 * s;
    const double right = std::max(W - m, m), bottom = std::max(H - m, m);
    const Point centres[] = {{m, m}, {right, m}, {m, bottom}, {right, bottom}};
    const double k = r * kCircleHandle;
    ShapeList marks;
    for (int i = 0; i < 4; ++i) {
        const double cx = centres[i].x, cy = centres[i].y;
        const std::string number = std::to_string(i + 1);
        marks.push_back(mark_shape("reg-circle-" + number,
                                   {Move{{cx + r, cy}},
                                    Cubic{{cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}},
                                    Cubic{{cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy}},
                                    Cubic{{cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}},
                                    Cubic{{cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy}}, Close{}},
                                   w));
        marks.push_back(mark_shape("reg-cross-" + number,
                                   {Move{{cx - a, cy}}, Line{{cx + a, cy}}, Move{{cx, cy - a}}, Line{{cx, cy + a}}}, w));
    }
    return marks;
}

// Filled shapes of one fill colour per plate, lightest ink first; equal lightness keeps the
// order of first appearance.
std::vector<InkPlate> separate_plates(const ShapeList& composite) {
    std::vector<InkPlate> plates;
    for (const auto& shape : composite) {
        if (!shape.fill) continue;
        auto plate = std::find_if(plates.begin(), plates.end(), [&](const InkPlate& p) { return p.color == shape.fill->color; });
        if (plate == plates.end()) plate = plates.insert(plates.end(), InkPlate{shape.fill->color, {}});
        plate->shapes.push_back(geometry_shape_clone(shape));
    }
    std::stable_sort(plates.begin(), plates.end(),
                     [](const InkPlate& a, const InkPlate& b) { return srgb_to_lab(a.color).l > srgb_to_lab(b.color).l; });
    return plates;
}

FabShape filled_shape(std::string layer_id, std::string element_id, RGB color, FabPath path) {
    FabShape shape;
    shape.layer_id = std::move(layer_id);
    shape.element_id = std::move(element_id);
    shape.path = std::move(path);
    shape.fill = FabFill{color, 1, FillRule::evenodd};
    return shape;
}

struct Underbase {
    std::optional<FabShape> shape;
    double union_area = 0;
    double area = 0;
    std::optional<std::string> warning;
};

// White under all the artwork, shrunk (choked) so that it never peeks out at an ink's edge.
Underbase build_underbase(const ShapeList& composite, double choke_pt) {
    std::vector<ContourList> areas;
    for (const auto& shape : composite)
        if (shape.fill)
            areas.push_back(geometry_resolve_fill_rule(geometry_flatten_path(shape.path, kFlattenTolerance), shape.fill->rule));
    Underbase underbase;
    const PolygonSet united = polygon_unite_groups(areas);
    underbase.union_area = geometry_polygon_area(united);
    const double choke = std::isnan(choke_pt) ? 0.0 : std::max(choke_pt, 0.0);
    const PolygonSet choked =
        choke > 0 ? polygon_offset(united, -std::max(choke * kUnitsPerPoint, kMinChokeUnits)) : united;
    underbase.area = geometry_polygon_area(choked);
    if (!choked.empty() && underbase.area > kErodedArea) {
        underbase.shape = filled_shape("underbase", "white-underbase", RGB{255, 255, 255}, geometry_offset_shapes(choked));
    } else if (choke > 0) {
        underbase.warning = "White underbase completely eroded under " + format_fixed(choke, 2) +
                            " pt choke; reduce choke_pt for fine lines.";
    }
    return underbase;
}

// Spreads a plate by `trap` units so that it overlaps its darker neighbours a little.
void trap_plate(InkPlate& plate, std::size_t number, double trap) {
    std::vector<ContourList> areas;
    for (const auto& shape : plate.shapes) areas.push_back(geometry_flatten_path(shape.path, kFlattenTolerance));
    const PolygonSet grown = polygon_offset(polygon_unite_groups(areas), trap);
    if (grown.empty()) return;
    const std::string name = "plate-" + std::to_string(number);
    plate.shapes = {filled_shape(name, name + "-trapped", plate.color, geometry_offset_shapes(grown))};
}

std::string plate_file_name(std::size_t number, RGB color) {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%02zu_", number);
    return prefix + geometry_color_hex(color).substr(1) + ".svg";
}

}  // namespace

PresetBundle preset_screenprint_dtf(std::string_view svg_text, const PresetSpec& spec) {
    const PresetDocument parsed = presets_parse_svg(svg_text, true);
    const double W = parsed.canvas.width, H = parsed.canvas.height;
    ShapeList composite = svg_collect_tree_shapes(parsed.document);
    if (spec.strip_background.value_or(true)) fabrication_detect_background(composite, W, H);

    // Solid areas in a few inks; welding first, then the knock-out leaves every area to one ink.
    composite = geometry_expand_strokes(std::move(composite));
    presets_close_and_make_opaque(composite);
    const std::size_t inks = presets_colour_limit(spec, kDefaultInks, kMaxInks);
    pantone_reduce_palette(composite, inks);
    composite = geometry_weld_same_color(std::move(composite));
    composite = geometry_knockout_overlaps(std::move(composite));

    std::vector<InkPlate> plates = separate_plates(composite);
    const ShapeList marks = spec.include_registration_marks ? registration_marks(W, H) : ShapeList{};
    const std::optional<double> width = presets_usable_width(spec.physical_width);
    const std::optional<std::string> units =
        width ? std::optional<std::string>(presets_resolve_units(spec.units, "in")) : std::nullopt;
    auto write_page = [&](const ShapeList& shapes) { return geometry_write_svg_document(shapes, width, units, {}, W, H); };

    PresetBundle bundle;
    bundle.preset_id = "screenprint_dtf";
    bundle.preset_name = "Screen Print / DTF Separations";
    std::vector<PresetFile> files;

    // Underbase plate.
    Underbase underbase;
    if (spec.include_underbase && !composite.empty()) {
        underbase = build_underbase(composite, spec.choke_pt);
        if (underbase.warning) bundle.warnings.push_back(*underbase.warning);
        ShapeList page;
        if (underbase.shape) page.push_back(*underbase.shape);
        page.insert(page.end(), marks.begin(), marks.end());
        files.push_back({"00_underbase.svg", write_page(page)});
    }

    // Traps: every plate but the darkest spreads under the next.
    const double trap = spec.trap_pt > 0 ? spec.trap_pt * kUnitsPerPoint : 0.0;
    if (trap > kMinTrapUnits)
        for (std::size_t i = 0; i + 1 < plates.size(); ++i) trap_plate(plates[i], i + 1, trap);

    // One page per plate, with its marks.
    nlohmann::json plate_objects = nlohmann::json::array();
    for (std::size_t i = 0; i < plates.size(); ++i) {
        InkPlate& plate = plates[i];
        const std::size_t elements = plate.shapes.size();
        plate.shapes.insert(plate.shapes.end(), marks.begin(), marks.end());
        const std::string name = plate_file_name(i + 1, plate.color);
        PresetColorSpec color{geometry_color_hex(plate.color), rgb_to_cmyk(plate.color), pantone_match_hex(plate.color),
                              "spot-ink"};
        plate_objects.push_back({{"cmyk", preset_color_cmyk_to_json(color.cmyk)},
                                 {"elements", elements},
                                 {"filename", name},
                                 {"hex", color.hex},
                                 {"pantone_pms", pantone_match_to_json_value(color.pantone_pms)},
                                 {"plate", i + 1}});
        files.push_back({name, write_page(plate.shapes)});
        bundle.color_specs.push_back(std::move(color));
    }

    // Composite proof, without underbase or marks.
    bundle.preview_svg = write_page(composite);
    EPSExportOptions eps_options;
    eps_options.cmyk = true;
    files.push_back({"composite_cmyk.eps", export_eps(bundle.preview_svg, eps_options)});

    bundle.metadata = {{"choke_pt", spec.choke_pt},
                       {"include_underbase", spec.include_underbase},
                       {"ink_count", plates.size()},
                       {"max_colors", inks},
                       {"pantone_note", "Closest PMS Coated reference (approximate)"},
                       {"plates", plate_objects},
                       {"preset", "screenprint_dtf"},
                       {"trap_pt", spec.trap_pt},
                       {"underbase_area_px2", underbase.area},
                       {"union_area_px2", underbase.union_area},
                       {"warnings", bundle.warnings}};
    files.push_back({"manifest.json", presets_json_file(bundle.metadata)});
    bundle.audit = fabrication_audit_svg(bundle.preview_svg);

    presets_pack_bundle(bundle, files);
    return bundle;
}

}  // namespace qv::fabrication
