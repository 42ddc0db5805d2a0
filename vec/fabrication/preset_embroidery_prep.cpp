#include <algorithm>
#include <cmath>
#include <limits>

#include "base/svg/text_utils.h"
#include "base/strings/strings.h"
#include "base/svg/xml_document.h"
#include "vec/fabrication/background_plate.h"
#include "vec/fabrication/colour_science.h"
#include "vec/fabrication/curve_simplify.h"
#include "vec/fabrication/eps_export.h"
#include "vec/fabrication/presets.h"
#include "vec/fabrication/shape_booleans.h"
#include "vec/fabrication/shape_writer.h"
#include "vec/fabrication/stroke_expansion.h"

namespace qv::fabrication {
namespace {

// A left-chest garment design, when the request names no width.
constexpr double kDefaultWidthMm = 3.5 * 25.4;
// Thread colours when the request names none, and the most a digitizer is handed.
constexpr std::size_t kDefaultThreads = 6;
constexpr std::size_t kMaxThreads = 12;
// Text lower than this (cap height, mm) does not stitch legibly.
constexpr double kTextLegibilityMm = 5.0;
// Cap height of a font as a share of its size.
constexpr double kCapHeightShare = 0.72;
// Size the `font-size` attribute defaults to.
constexpr double kDefaultFontSize = 16;
// Specks a needle cannot form: under 0.8 mm across or under 0.45 mm² of box.
constexpr double kSpeckleSideMm = 0.8;
constexpr double kSpeckleAreaMm2 = 0.45;
// Outline simplification, in document units: fewer nodes for the digitizer, shape kept.
constexpr double kSimplifyAccuracy = 0.35;
// Flattening tolerance of the thin-feature check, in document units.
constexpr double kThinFlattenTolerance = 0.1;
// A satin column narrower than 1.0 mm breaks thread: shrinking by half of it leaves nothing.
constexpr double kThinHalfWidthMm = 0.5;
// What is left after the shrink at or below this area (square units) counts as nothing.
constexpr double kThinAreaEpsilon = 0.0001;

// The size's digits, points and minus signs in order, read as a number: "12px" is 12.
std::optional<double> font_size_number(std::string_view text) {
    std::string kept;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') kept += c;
    return svgtext::parseFiniteNumber(kept);
}

// Visits the element and everything inside it in document order.
void text_height_warnings(const XMLElement& element, double mm_per_unit, std::vector<std::string>& warnings) {
    if (element.localName() == "text") {
        // only the element's own attribute: inherited sizes and style rules are not looked at
        const std::optional<std::string> attribute = element.attribute("font-size");
        const std::optional<double> size =
            attribute ? font_size_number(strings::trim(*attribute)) : std::optional<double>(kDefaultFontSize);
        if (size) {
            const double height = *size * kCapHeightShare * mm_per_unit;
            if (height > 0 && height < kTextLegibilityMm)
                warnings.push_back("Text element height ~" + format_fixed(height, 2) + " mm is below " +
                                   format_fixed(kTextLegibilityMm, 1) + " mm minimum stitch legibility threshold.");
        }
    }
    for (const auto& child : element.childElements()) text_height_warnings(child, mm_per_unit, warnings);
}

// Warnings for text too small to stitch, from the markup's own font sizes; a document the
// XML reader refuses gives none.
std::vector<std::string> check_text_heights(std::string_view svg_text, double mm_per_unit) {
    std::vector<std::string> warnings;
    try {
        const XMLDocument xml = XMLDocument::parse(svg_text);
        if (const XMLElement root = xml.root()) text_height_warnings(root, mm_per_unit, warnings);
    } catch (const XMLParseError&) {
    }
    return warnings;
}

struct SpeckleResult {
    ShapeList kept;
    std::size_t pruned = 0;
};

// Drops specks too small to stitch and simplifies the outlines of the rest.
SpeckleResult prune_specks(ShapeList shapes, double mm_per_unit) {
    SpeckleResult result;
    for (auto& shape : shapes) {
        const auto box = path_bounds(shape.path);
        const double w = box ? box->x1 - box->x0 : std::nan("");
        const double h = box ? box->y1 - box->y0 : std::nan("");
        if (std::max(w, h) * mm_per_unit < kSpeckleSideMm || w * h * mm_per_unit * mm_per_unit < kSpeckleAreaMm2) {
            ++result.pruned;
            continue;
        }
        shape.path = geometry_simplify_path(shape.path, kSimplifyAccuracy);
        result.kept.push_back(std::move(shape));
    }
    return result;
}

// No part of the shape is 1.0 mm wide or wider.
bool is_thin_feature(const FabShape& shape, double mm_per_unit) {
    const ContourList contours = geometry_flatten_path(shape.path, kThinFlattenTolerance);
    const PolygonSet set = polygon_boolean(BooleanOp::simplify, contours, {}, FillRule::evenodd);
    const PolygonSet shrunk = polygon_offset(set, -kThinHalfWidthMm / std::max(mm_per_unit, 0.000001));
    return shrunk.empty() || geometry_polygon_area(shrunk) <= kThinAreaEpsilon;
}

nlohmann::json thread_list(const std::vector<PresetColorSpec>& specs) {
    nlohmann::json threads = nlohmann::json::array();
    for (const auto& spec : specs)
        threads.push_back({{"cmyk", preset_color_cmyk_to_json(spec.cmyk)},
                           {"hex", spec.hex},
                           {"pantone_pms", pantone_match_to_json_value(spec.pantone_pms)},
                           {"role", spec.role}});
    return threads;
}

}  // namespace

PresetBundle preset_embroidery_prep(std::string_view svg_text, const PresetSpec& spec) {
    // Scale: every length is judged in millimetres at the garment size.
    const PresetDocument parsed = presets_parse_svg(svg_text, true);
    const double W = parsed.canvas.width, H = parsed.canvas.height;
    const double target_mm = presets_width_mm(spec, kDefaultWidthMm);
    const double mm_per_unit = target_mm / std::max(W, 1.0);

    PresetBundle bundle;
    bundle.preset_id = "embroidery_prep";
    bundle.preset_name = "Embroidery Digitizing Prep";
    bundle.warnings = check_text_heights(svg_text, mm_per_unit);

    // Solid, closed areas in a few thread colours; welding first, so that each colour is one
    // region before the covering is cut away.
    ShapeList shapes = svg_collect_tree_shapes(parsed.document);
    if (spec.strip_background.value_or(true)) fabrication_detect_background(shapes, W, H);
    shapes = geometry_expand_strokes(std::move(shapes));
    presets_close_and_make_opaque(shapes);
    const std::size_t threads = presets_colour_limit(spec, kDefaultThreads, kMaxThreads);
    pantone_reduce_palette(shapes, threads);
    shapes = geometry_weld_same_color(std::move(shapes));
    shapes = geometry_knockout_overlaps(std::move(shapes));

    SpeckleResult pruned = prune_specks(std::move(shapes), mm_per_unit);

    // Thin features and the smallest feature of what is left.
    double smallest_mm = std::numeric_limits<double>::infinity();
    std::size_t thin_count = 0;
    for (const auto& shape : pruned.kept) {
        if (const auto box = path_bounds(shape.path))
            smallest_mm = std::min(smallest_mm, std::min(box->x1 - box->x0, box->y1 - box->y0) * mm_per_unit);
        if (is_thin_feature(shape, mm_per_unit)) ++thin_count;
    }
    if (thin_count > 0)
        bundle.warnings.push_back(std::to_string(thin_count) +
                                  " shape(s) contain sections narrower than 1.0 mm \u2014 widen satin columns to "
                                  "prevent thread breaks.");

    bundle.color_specs = presets_build_color_specs(pruned.kept, "embroidery-thread");
    bundle.preview_svg = geometry_write_svg_document(pruned.kept, target_mm, std::string("mm"), {}, W, H);
    const std::string eps = export_eps(bundle.preview_svg, {});
    bundle.audit = fabrication_audit_svg(bundle.preview_svg);
    bundle.metadata = {
        {"max_colors", threads},
        {"min_feature_mm", std::isfinite(smallest_mm) ? nlohmann::json(round_decimals(smallest_mm, 2)) : nullptr},
        {"pantone_note", "Closest PMS Coated reference (approximate)"},
        {"physical_width_in", round_decimals(target_mm / 25.4, 2)},
        {"physical_width_mm", round_decimals(target_mm, 2)},
        {"preset", "embroidery_prep"},
        {"pruned_speckle_count", pruned.pruned},
        {"thin_feature_warnings", thin_count},
        {"thread_count", bundle.color_specs.size()},
        {"threads", thread_list(bundle.color_specs)},
        {"warnings", bundle.warnings},
    };

    presets_pack_bundle(bundle, {{"embroidery_prep.svg", bundle.preview_svg},
                                 {"embroidery_prep.eps", eps},
                                 {"digitizer_spec.json", presets_json_file(bundle.metadata)}});
    return bundle;
}

}  // namespace qv::fabrication
