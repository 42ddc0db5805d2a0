#include <algorithm>
#include <cmath>
#include <set>

#include "base/strings/strings.h"
#include "vec/fabrication/background_plate.h"
#include "vec/fabrication/eps_export.h"
#include "vec/fabrication/presets.h"
#include "vec/fabrication/shape_writer.h"
#include "vec/fabrication/text_carry.h"

namespace qv::fabrication {
namespace {

// Printed width of a patent drawing, in millimetres, when the request names none: the usable
// width of the sheet.
constexpr double kPatentDefaultWidthMm = 170;
// The thinnest line a patent drawing may hold: 0.75 pt in millimetres.
constexpr double kPatentMinStrokeMm = 0.2645833333333333;
constexpr double kPatentMinStrokePt = 0.75;
// A line never thinner than half a document unit, however small the print.
constexpr double kMinStrokeUnits = 0.5;
// Fills darker than these stay as solid black: stroked shapes keep only near-black fills, while
// unstroked shapes would otherwise vanish and so keep somewhat lighter ones.
constexpr double kStrokedFillLuminance = 0.25;
constexpr double kUnstrokedFillLuminance = 0.35;

bool is_patent_variant(std::string_view variant) {
    return strings::toLower(strings::trim(variant)) == "patent";
}

double luminance(RGB color) {
    return (0.2126 * color.r + 0.7152 * color.g + 0.0722 * color.b) / 255.0;
}

FabFill opaque_black_fill(FillRule rule) { return FabFill{RGB{}, 1, rule}; }

// Black line art: strokes black and at least `min_stroke` wide, dark fills solid black, light
// unstroked fills turned into outlines.
void convert_to_line_art(ShapeList& shapes, double min_stroke) {
    for (auto& shape : shapes) {
        if (shape.stroke) {
            FabStroke& stroke = *shape.stroke;
            stroke.color = RGB{};
            stroke.opacity = 1;
            stroke.width = std::isnan(stroke.width) ? min_stroke : std::max(stroke.width, min_stroke);
            if (shape.fill) {
                if (luminance(shape.fill->color) < kStrokedFillLuminance) shape.fill = opaque_black_fill(shape.fill->rule);
                else shape.fill.reset();
            }
        } else if (shape.fill) {
            if (luminance(shape.fill->color) < kUnstrokedFillLuminance) {
                shape.fill = opaque_black_fill(shape.fill->rule);
            } else {
                shape.fill.reset();
                FabStroke outline;
                outline.width = min_stroke;
                outline.cap = LineCap::round;
                outline.join = LineJoin::miter;
                shape.stroke = outline;
            }
        }
    }
}

std::size_t distinct_layers(const ShapeList& shapes) {
    std::set<std::string> layers;
    for (const auto& shape : shapes) layers.insert(shape.layer_id);
    return layers.size();
}

PresetBundle journal_variant(std::string_view svg_text, const PresetSpec& spec, const SvgXmlFacts& facts) {
    // Shapes keep their colours and geometry; live text stays text and is carried over below.
    const PresetDocument parsed = presets_parse_svg(svg_text, false);
    const double W = parsed.canvas.width, H = parsed.canvas.height;
    ShapeList shapes = svg_collect_tree_shapes(parsed.document);
    // A figure's background panel is part of the figure unless the request asks it gone.
    if (spec.strip_background == true) fabrication_detect_background(shapes, W, H);

    PresetBundle bundle;
    bundle.preset_id = "journal_patent";
    bundle.preset_name = "Scientific Journal Editable Vector";
    if (facts.text_count == 0)
        bundle.warnings.push_back(
            "0 live <text> labels found; run quorvel retype on the source first when the journal needs editable "
            "typography.");

    const std::vector<std::string> text = normalize_rewrite_root(text_sources_in_place(facts), facts.view_box, W, H);
    // No default width: without one the figure keeps its document size.
    const std::optional<double> width = presets_usable_width(spec.physical_width);
    const std::optional<std::string> units =
        width ? std::optional<std::string>(presets_resolve_units(spec.units, "mm")) : std::nullopt;
    bundle.preview_svg = geometry_write_svg_document(shapes, width, units, text, W, H);
    const std::string eps = export_eps(bundle.preview_svg, {});
    bundle.audit = fabrication_audit_svg(bundle.preview_svg);
    bundle.color_specs = presets_build_color_specs(shapes, "journal-ink");
    bundle.metadata = {{"layer_count", distinct_layers(shapes)},
                       {"live_text_preserved", facts.text_count},
                       {"preset", "journal_patent"},
                       {"variant", "journal"},
                       {"warnings", bundle.warnings}};

    presets_pack_bundle(bundle, {{"journal_editable.svg", bundle.preview_svg},
                                 {"journal_editable.eps", eps},
                                 {"journal_spec.json", presets_json_file(bundle.metadata)}});
    return bundle;
}

PresetBundle patent_variant(std::string_view svg_text, const PresetSpec& spec) {
    const double width_mm = presets_width_mm(spec, kPatentDefaultWidthMm);

    // Text becomes black glyph outlines like every other shape.
    const PresetDocument parsed = presets_parse_svg(svg_text, true);
    const double W = parsed.canvas.width, H = parsed.canvas.height;
    ShapeList shapes = svg_collect_tree_shapes(parsed.document);
    if (spec.strip_background.value_or(true)) fabrication_detect_background(shapes, W, H);

    const double mm_per_unit = width_mm / std::max(W, 1.0);
    const double min_stroke = std::max(kPatentMinStrokeMm / std::max(mm_per_unit, 0.000001), kMinStrokeUnits);
    convert_to_line_art(shapes, min_stroke);

    PresetBundle bundle;
    bundle.preset_id = "journal_patent";
    bundle.preset_name = "USPTO Patent Line Art (B&W)";
    bundle.preview_svg = geometry_write_svg_document(shapes, width_mm, std::string("mm"), {}, W, H);
    const std::string eps = export_eps(bundle.preview_svg, {});
    bundle.audit = fabrication_audit_svg(bundle.preview_svg);
    bundle.color_specs = presets_build_color_specs(shapes, "patent-bw");
    bundle.metadata = {{"min_stroke_pt", kPatentMinStrokePt},
                       {"physical_width_mm", width_mm},
                       {"preset", "journal_patent"},
                       {"strict_bw", true},
                       {"variant", "patent"}};

    presets_pack_bundle(bundle, {{"patent_bw.svg", bundle.preview_svg},
                                 {"patent_bw.eps", eps},
                                 {"patent_spec.json", presets_json_file(bundle.metadata)}});
    return bundle;
}

}  // namespace

PresetBundle preset_journal_patent(std::string_view svg_text, const PresetSpec& spec) {
    // The markup facts come first: live text and the view box are read from the raw XML.
    const ParsedXml xml = read_xml_or_fail(svg_text);
    if (is_patent_variant(spec.variant)) return patent_variant(svg_text, spec);
    return journal_variant(svg_text, spec, xml.facts);
}

}  // namespace qv::fabrication
