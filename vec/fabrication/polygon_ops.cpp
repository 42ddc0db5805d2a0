#include "vec/fabrication/polygon_ops.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::fabrication {
namespace {

namespace cl = ClipperLib;

// Maps document coordinates onto integers fitted to the operands' common box.
struct IntegerMapping {
    double origin_x = 0, origin_y = 0, scale = 1;

    static IntegerMapping fitted(std::initializer_list<const ContourList*> lists, double margin = 0) {
        double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
        for (const auto* list : lists)
            for (const auto& c : *list)
                for (const auto& p : c) {
                    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
                    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
                }
        IntegerMapping m;
        if (x0 > x1) return m;
        x0 -= margin, y0 -= margin, x1 += margin, y1 += margin;
        const double extent = std::max({x1 - x0, y1 - y0, 1e-9});
        m.origin_x = (x0 + x1) / 2;
        m.origin_y = (y0 + y1) / 2;
        // well inside the range where the integer arithmetic stays exact
        m.scale = std::min(1e9 / extent, 1e9);
        return m;
    }
    cl::Path to_int(const Contour& c) const {
        cl::Path path;
        path.reserve(c.size());
        for (const auto& p : c)
            path.emplace_back(static_cast<cl::cInt>(std::llround((p.x - origin_x) * scale)),
                              static_cast<cl::cInt>(std::llround((p.y - origin_y) * scale)));
        return path;
    }
    cl::Paths to_int(const ContourList& list) const {
        cl::Paths paths;
        for (const auto& c : list) paths.push_back(to_int(c));
        return paths;
    }
    Contour to_double(const cl::Path& path) const {
        Contour c;
        c.reserve(path.size());
        for (const auto& p : path) c.push_back({p.X / scale + origin_x, p.Y / scale + origin_y});
        return c;
    }
};

void gather(const cl::PolyNode& node, const IntegerMapping& m, PolygonSet& out) {
    // node is an outer contour; its children are holes, their children outers again
    PolygonShape shape;
    shape.contours.push_back(m.to_double(node.Contour));
    for (const cl::PolyNode* hole : node.Childs) shape.contours.push_back(m.to_double(hole->Contour));
    out.push_back(std::move(shape));
    for (const cl::PolyNode* hole : node.Childs)
        for (const cl::PolyNode* island : hole->Childs) gather(*island, m, out);
}

PolygonSet from_tree(const cl::PolyTree& tree, const IntegerMapping& m) {
    PolygonSet set;
    for (const cl::PolyNode* outer : tree.Childs) gather(*outer, m, set);
    return set;
}

}  // namespace

PolygonSet polygon_boolean(BooleanOp op, const ContourList& subject, const ContourList& clip, FillRule rule) {
    const IntegerMapping m = IntegerMapping::fitted({&subject, &clip});
    cl::Clipper clipper;
    clipper.AddPaths(m.to_int(subject), cl::ptSubject, true);
    if (op != BooleanOp::simplify) clipper.AddPaths(m.to_int(clip), cl::ptClip, true);
    const cl::PolyFillType fill = rule == FillRule::nonzero ? cl::pftNonZero : cl::pftEvenOdd;
    const cl::ClipType type = op == BooleanOp::intersect ? cl::ctIntersection
                              : op == BooleanOp::subtract ? cl::ctDifference
                                                          : cl::ctUnion;
    cl::PolyTree tree;
    clipper.Execute(type, tree, fill, fill);
    return from_tree(tree, m);
}

ContourList geometry_flatten_contours(const PolygonSet& set) {
    ContourList list;
    for (const auto& shape : set)
        for (const auto& c : shape.contours) list.push_back(c);
    return list;
}

ContourList geometry_resolve_fill_rule(const ContourList& contours, FillRule rule) {
    if (rule == FillRule::evenodd) return contours;
    return geometry_flatten_contours(polygon_boolean(BooleanOp::simplify, contours, {}, FillRule::nonzero));
}

double geometry_polygon_area(const PolygonSet& set) {
    double total = 0;
    for (const auto& shape : set) {
        if (shape.contours.empty()) continue;
        double term = contour_area(shape.contours.front());
        for (size_t i = 1; i < shape.contours.size(); ++i) term -= contour_area(shape.contours[i]);
        if (std::isnan(term)) term = 0;
        total += std::max(term, 0.0);
    }
    return total;
}

double geometry_contours_area(const ContourList& contours) {
    if (contours.empty()) return 0;
    return geometry_polygon_area(polygon_boolean(BooleanOp::simplify, contours, {}, FillRule::evenodd));
}

double geometry_intersection_area(const ContourList& subject, bool subject_nonzero, const ContourList& clip) {
    if (subject.empty() || clip.empty()) return 0;
    const ContourList resolved =
        subject_nonzero && subject.size() >= 2 ? geometry_resolve_fill_rule(subject, FillRule::nonzero) : subject;
    return geometry_polygon_area(polygon_boolean(BooleanOp::intersect, resolved, clip, FillRule::evenodd));
}

PolygonSet polygon_offset(const PolygonSet& set, double distance) {
    if (std::fabs(distance) <= 0.000001) return set;
    const ContourList contours = geometry_flatten_contours(set);
    const IntegerMapping m = IntegerMapping::fitted({&contours}, std::max(distance, 0.0));
    cl::ClipperOffset offset;
    // round joins approximated within a hundredth of a unit
    offset.ArcTolerance = 0.01 * m.scale;
    // outer contours and holes oriented oppositely, as the offset expects
    cl::Clipper clipper;
    clipper.AddPaths(m.to_int(contours), cl::ptSubject, true);
    cl::Paths oriented;
    clipper.Execute(cl::ctUnion, oriented, cl::pftEvenOdd, cl::pftEvenOdd);
    offset.AddPaths(oriented, cl::jtRound, cl::etClosedPolygon);
    cl::PolyTree tree;
    offset.Execute(tree, distance * m.scale);
    return from_tree(tree, m);
}

}  // namespace qv::fabrication
