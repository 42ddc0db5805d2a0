#include "vec/fabrication/cut_ready.h"

#include <vector>

#include "vec/fabrication/background_plate.h"
#include "vec/fabrication/curve_simplify.h"
#include "vec/fabrication/fabrication_document.h"
#include "vec/fabrication/path_closing.h"
#include "vec/fabrication/shape_booleans.h"
#include "vec/fabrication/shape_writer.h"
#include "vec/fabrication/stroke_expansion.h"
#include "vec/fabrication/text_carry.h"

namespace qv::fabrication {

std::string fabrication_prepare_cut_ready(std::string_view svg_text, const FabricationOptions& options) {
    // Markup facts first: the view box and the live text to carry over come from the raw XML.
    const ParsedXml xml = read_xml_or_fail(svg_text);

    // The drawing, with live text as glyph outlines only when text is to be outlined.
    const ReadDocument document = read_tree_or_fail(svg_text, options.outline_text);
    const CanvasSize canvas = canvas_size(document.tree);
    ShapeList shapes = svg_collect_tree_shapes(document);

    // Geometry, in an order that matters: the plate goes before strokes widen it, paths are
    // closed before welding and knockout read them as areas, and simplification runs last on
    // the final outlines.
    if (options.strip_background) fabrication_detect_background(shapes, canvas.width, canvas.height);
    if (options.expand_strokes) shapes = geometry_expand_strokes(std::move(shapes));
    if (options.close_open_paths)
        for (auto& shape : shapes) shape.path = geometry_close_open_paths(shape.path).path;
    if (options.weld_same_color) shapes = geometry_weld_same_color(std::move(shapes));
    if (options.knockout_overlaps) shapes = geometry_knockout_overlaps(std::move(shapes));
    if (options.simplify_tolerance > 0)
        for (auto& shape : shapes) shape.path = geometry_simplify_path(shape.path, options.simplify_tolerance);

    // Live text that stays text, placed where the input drew it.
    const std::vector<std::string> text_markup =
        options.outline_text ? std::vector<std::string>{}
                             : normalize_rewrite_root(text_sources_in_place(xml.facts), xml.facts.view_box,
                                                      canvas.width, canvas.height);

    return geometry_write_svg_plain(shapes, text_markup, canvas.width, canvas.height);
}

}  // namespace qv::fabrication
