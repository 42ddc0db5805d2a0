/*
 * Replaces each stroked shape's stroke with a filled outline from stroke_outline at tolerance 0.2,
 * filled in the stroke's colour and opacity under the nonzero rule. The shape's own fill stays as
 * a separate shape. Shapes without a stroke pass through unchanged. The outline goes before the
 * fill for stroke-then-fill order and after it otherwise, and a stroke-only shape whose outline
 * comes out empty is dropped.
 */
#include "vec/fabrication/stroke_expansion.h"

#include "vec/fabrication/stroker.h"

namespace qv::fabrication {

ShapeList geometry_expand_strokes(ShapeList shapes) {
    ShapeList result;
    result.reserve(shapes.size());
    for (auto& shape : shapes) {
        if (!shape.stroke) {
            result.push_back(std::move(shape));
            continue;
        }
        const FabStroke stroke = std::move(*shape.stroke);
        shape.stroke.reset();
        // The stroke has a single cap, which is used for both the start and the end.
        StrokeStyle style{stroke.width, stroke.join, stroke.miter_limit, stroke.cap, stroke.cap, stroke.dash_array,
                          stroke.dash_offset};
        FabShape outline;
        outline.layer_id = shape.layer_id;
        // The outline's id is the shape's id plus "-stroke". A shape without an id gives an
        // outline without one.
        if (shape.element_id) outline.element_id = *shape.element_id + "-stroke";
        outline.fill = FabFill{stroke.color, stroke.opacity, FillRule::nonzero};
        outline.path = stroke_outline(shape.path, style, 0.2);
        const bool has_outline = !outline.path.empty();
        if (shape.fill) {
            if (has_outline && shape.paint_order == PaintOrder::stroke_then_fill) {
                result.push_back(std::move(outline));
                result.push_back(std::move(shape));
            } else {
                result.push_back(std::move(shape));
                if (has_outline) result.push_back(std::move(outline));
            }
        } else if (has_outline) {
            result.push_back(std::move(outline));
        }
    }
    return result;
}

}  // namespace qv::fabrication
