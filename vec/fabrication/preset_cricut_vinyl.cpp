#include "vec/fabrication/background_plate.h"
#include "vec/fabrication/presets.h"
#include "vec/fabrication/shape_booleans.h"
#include "vec/fabrication/shape_writer.h"
#include "vec/fabrication/stroke_expansion.h"

namespace qv::fabrication {
namespace {

// The width a craft cutter's mat usually takes a decal at, when the request names none.
constexpr double kDefaultWidth = 3.5;

}  // namespace

PresetBundle preset_cricut_vinyl(std::string_view svg_text, const PresetSpec& spec) {
    // The drawing with text as glyph outlines: a cutter cuts outlines, not fonts.
    const PresetDocument parsed = presets_parse_svg(svg_text, true);
    const double W = parsed.canvas.width, H = parsed.canvas.height;
    ShapeList shapes = svg_collect_tree_shapes(parsed.document);

    // Solid, closed outlines; knock-out before welding, so that what is left of each colour
    // after the covering is taken away joins into one piece of vinyl.
    if (spec.strip_background.value_or(true)) fabrication_detect_background(shapes, W, H);
    shapes = geometry_expand_strokes(std::move(shapes));
    presets_close_and_make_opaque(shapes);
    shapes = geometry_knockout_overlaps(std::move(shapes));
    shapes = geometry_weld_same_color(std::move(shapes));

    // The cut document, always at a physical size with its view box at 0 0.
    const std::string units = presets_resolve_units(spec.units, "in");
    const double width = presets_usable_width(spec.physical_width).value_or(kDefaultWidth);
    PresetBundle bundle;
    bundle.preset_id = "cricut_vinyl";
    bundle.preset_name = "Cricut / Vinyl Cutter";
    bundle.preview_svg = geometry_write_svg_document(shapes, width, units, {}, W, H);
    bundle.audit = fabrication_audit_svg(bundle.preview_svg);
    bundle.color_specs = presets_build_color_specs(shapes, "vinyl-cut");
    if (shapes.empty()) bundle.warnings.push_back("No cuttable shapes remain after background stripping.");
    bundle.metadata = {{"gradients_flattened", true},
                       {"physical_width", width},
                       {"text_outlined", true},
                       {"units", units}};

    presets_pack_bundle(bundle, {{"cricut_cut.svg", bundle.preview_svg},
                                 {"preflight_audit.json", presets_json_file(fabrication_audit_to_json(bundle.audit))}});
    return bundle;
}

}  // namespace qv::fabrication
