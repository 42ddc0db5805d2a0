#include "vec/fabrication/polygon_ops.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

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

// The library's own nesting (its tree output) re-tests every contour already placed whenever two
// output contours meet along an edge, which takes minutes on a trace whose thousands of regions
// share their borders; its flat output is the same contours without the nesting, so the nesting is
// found here instead: each contour lies in the smallest contour of the other turning that holds it.
struct Nesting {
    std::vector<std::vector<std::size_t>> children;  // in output order, as the library orders them
    std::vector<std::size_t> roots;
};

struct IntBox {
    cl::cInt x0, y0, x1, y1;
    bool holds(const IntBox& inner) const {
        return x0 <= inner.x0 && y0 <= inner.y0 && inner.x1 <= x1 && inner.y1 <= y1;
    }
};

IntBox box_of(const cl::Path& path) {
    IntBox box{path[0].X, path[0].Y, path[0].X, path[0].Y};
    for (const auto& p : path) {
        box.x0 = std::min(box.x0, p.X), box.y0 = std::min(box.y0, p.Y);
        box.x1 = std::max(box.x1, p.X), box.y1 = std::max(box.y1, p.Y);
    }
    return box;
}

// The first vertex off the outer contour's boundary decides; a contour lying wholly on the other's
// boundary counts as inside, as the library counts it.
bool contains(const cl::Path& outer, const cl::Path& inner) {
    for (const auto& p : inner) {
        const int where = cl::PointInPolygon(p, outer);
        if (where >= 0) return where > 0;
    }
    return true;
}

Nesting nest(const cl::Paths& paths) {
    const std::size_t n = paths.size();
    std::vector<double> area(n);
    std::vector<IntBox> boxes(n);
    for (std::size_t i = 0; i < n; ++i) {
        area[i] = cl::Area(paths[i]);
        boxes[i] = box_of(paths[i]);
    }
    // a container is larger than what it holds, so each contour looks only among larger ones,
    // smallest first
    std::vector<std::size_t> by_size(n);
    for (std::size_t i = 0; i < n; ++i) by_size[i] = i;
    std::stable_sort(by_size.begin(), by_size.end(),
                     [&](std::size_t a, std::size_t b) { return std::fabs(area[a]) < std::fabs(area[b]); });
    std::vector<std::size_t> parent(n, n);
    for (std::size_t rank = 0; rank < n; ++rank) {
        const std::size_t inner = by_size[rank];
        for (std::size_t larger = rank + 1; larger < n; ++larger) {
            const std::size_t outer = by_size[larger];
            if ((area[outer] > 0) == (area[inner] > 0) || !boxes[outer].holds(boxes[inner])) continue;
            if (contains(paths[outer], paths[inner])) {
                parent[inner] = outer;
                break;
            }
        }
    }
    Nesting nesting;
    nesting.children.resize(n);
    for (std::size_t i = 0; i < n; ++i) (parent[i] == n ? nesting.roots : nesting.children[parent[i]]).push_back(i);
    return nesting;
}

void gather(std::size_t outer, const cl::Paths& paths, const Nesting& nesting, const IntegerMapping& m,
            PolygonSet& out) {
    // an outer contour, its children holes in it, their children outers again
    PolygonShape shape;
    shape.contours.push_back(m.to_double(paths[outer]));
    for (const std::size_t hole : nesting.children[outer]) shape.contours.push_back(m.to_double(paths[hole]));
    out.push_back(std::move(shape));
    for (const std::size_t hole : nesting.children[outer])
        for (const std::size_t island : nesting.children[hole]) gather(island, paths, nesting, m, out);
}

PolygonSet from_paths(cl::Paths paths, const IntegerMapping& m) {
    std::erase_if(paths, [](const cl::Path& path) { return path.size() < 3; });
    const Nesting nesting = nest(paths);
    PolygonSet set;
    for (const std::size_t outer : nesting.roots) gather(outer, paths, nesting, m, set);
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
    cl::Paths paths;
    clipper.Execute(type, paths, fill, fill);
    return from_paths(std::move(paths), m);
}

namespace {

// At most this many contours go into one union; a traced photo's regions share borders, and one
// union over all of them spends its time on the thousands of edges every sweep line crosses.
constexpr std::size_t kContoursPerUnion = 256;

struct Group {
    const ContourList* contours;
    Point centre;
};

std::size_t contour_count(std::span<const Group> groups) {
    std::size_t count = 0;
    for (const auto& group : groups) count += group.contours->size();
    return count;
}

PolygonSet unite_region(std::span<Group> groups, FillRule leaf_rule) {
    if (groups.size() <= 1 || contour_count(groups) <= kContoursPerUnion) {
        ContourList all;
        for (const auto& group : groups) all.insert(all.end(), group.contours->begin(), group.contours->end());
        return polygon_boolean(BooleanOp::unite, all, {}, leaf_rule);
    }
    // halve across the longer side of the groups' spread
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& group : groups) {
        x0 = std::min(x0, group.centre.x), x1 = std::max(x1, group.centre.x);
        y0 = std::min(y0, group.centre.y), y1 = std::max(y1, group.centre.y);
    }
    const bool across_x = x1 - x0 >= y1 - y0;
    const auto half = groups.begin() + static_cast<std::ptrdiff_t>(groups.size() / 2);
    std::nth_element(groups.begin(), half, groups.end(), [&](const Group& a, const Group& b) {
        return across_x ? a.centre.x < b.centre.x : a.centre.y < b.centre.y;
    });
    ContourList outline = geometry_flatten_contours(unite_region(groups.first(groups.size() / 2), leaf_rule));
    const ContourList other = geometry_flatten_contours(unite_region(groups.subspan(groups.size() / 2), leaf_rule));
    outline.insert(outline.end(), other.begin(), other.end());
    // each half's outline turns outer contours and holes oppositely: the nonzero rule unites them
    return polygon_boolean(BooleanOp::unite, outline, {}, FillRule::nonzero);
}

}  // namespace

PolygonSet polygon_unite_groups(const std::vector<ContourList>& groups, FillRule leaf_rule) {
    std::vector<Group> placed;
    placed.reserve(groups.size());
    for (const auto& contours : groups) {
        if (contours.empty()) continue;
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const auto& contour : contours)
            for (const auto& p : contour) {
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
        placed.push_back({&contours, {(x0 + x1) / 2, (y0 + y1) / 2}});
    }
    return unite_region(placed, leaf_rule);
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
    cl::Paths paths;
    offset.Execute(paths, distance * m.scale);
    return from_paths(std::move(paths), m);
}

}  // namespace qv::fabrication
