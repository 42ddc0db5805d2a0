/*
 * Builds the cutout-mode shapes. The segmentation becomes a label map, similar colours are merged,
 * and the boundaries shared between regions are extracted as a graph of segments. trace_faces then
 * groups those segments into contours for each connected piece of a region. Each segment is fitted
 * once and run through the curve passes in order. Each contour is drawn by chaining those fitted
 * segments and reversing the ones it runs backwards, so two neighbouring shapes trace the very
 * same geometry along their shared edge.
 */
#include "tracer/mosaic/compose.h"

#include <algorithm>

#include "tracer/mosaic/face.h"

namespace qv::tracer {

namespace {

// Reverses the direction of travel: polyline points in reverse order, or curves in reverse order
// with each curve itself reversed.
FittedGeom reversed(const FittedGeom& g) {
    if (const auto* line = std::get_if<FittedGeom::Polyline>(&g.geom))
        return FittedGeom{FittedGeom::Polyline{{line->points.rbegin(), line->points.rend()}}};
    FittedGeom::Curves out{std::get<FittedGeom::Curves>(g.geom).curves};
    std::reverse(out.curves.begin(), out.curves.end());
    for (auto& c : out.curves) c = c.reversed();
    return FittedGeom{std::move(out)};
}

// Only a contour's first segment emits a MoveTo. Later segments add just their commands after
// their start point, so consecutive segments must meet end to start.
void append_commands(const FittedGeom& g, bool first, SubPath& sub) {
    if (const auto* line = std::get_if<FittedGeom::Polyline>(&g.geom)) {
        if (line->points.size() < 2)
            return;
        if (first)
            sub.cmds.push_back(PathCmd::move_to(line->points[0]));
        for (size_t i = 1; i < line->points.size(); ++i)
            sub.cmds.push_back(PathCmd::line_to(line->points[i]));
        return;
    }
    const auto& curves = std::get<FittedGeom::Curves>(g.geom).curves;
    if (curves.empty())
        return;
    if (first)
        sub.cmds.push_back(PathCmd::move_to(curves[0].start));
    for (const auto& c : curves) sub.cmds.push_back(PathCmd::cubic_to(c.control1, c.control2, c.end));
}

}  // namespace

std::vector<Shape> compose_mosaic(const Segmentation& seg, const SegmentFitter& fitter,
                                  int32_t merge_threshold, const CurvePasses& passes) {
    LabelMap map = LabelMap::from_segmentation(seg);
    map.merge_similar(merge_threshold);
    const BoundaryGraph graph = BoundaryGraph::extract(map);
    const std::vector<MosaicRegion> regions = trace_faces(map, graph);

    std::vector<FittedGeom> fitted;
    fitted.reserve(graph.segments.size());
    for (const Segment& s : graph.segments) {
        // A segment without a start node is a closed ring and is fitted as one.
        const bool ring = !s.start;
        FittedGeom g = ring ? fitter.fit_ring(s.points) : fitter.fit_open(s.points);
        for (const auto& pass : passes) g = ring ? pass->ring(std::move(g)) : pass->open(std::move(g));
        fitted.push_back(std::move(g));
    }

    std::vector<Shape> shapes;
    for (const MosaicRegion& region : regions) {
        // Regions whose label has no colour in the map are skipped.
        if (region.label >= map.colors.size())
            continue;
        Shape shape;
        shape.color = map.colors[region.label];
        for (const Contour& contour : region.contours) {
            SubPath sub;
            for (size_t k = 0; k < contour.refs.size(); ++k) {
                const SegRef ref = contour.refs[k];
                const FittedGeom& g = fitted[ref.segment];
                append_commands(ref.forward ? g : reversed(g), k == 0, sub);
            }
            // Contours that produced no commands are dropped. The rest are closed back to their
            // first point.
            if (sub.cmds.empty())
                continue;
            sub.cmds.push_back(PathCmd::close());
            shape.paths.subpaths.push_back(std::move(sub));
        }
        if (!shape.paths.subpaths.empty())
            shapes.push_back(std::move(shape));
    }
    return shapes;
}

}  // namespace qv::tracer
