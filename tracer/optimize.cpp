/*
 * Two in-place passes that finish a VectorDocument. QuantizePass snaps every stored point to a
 * power-of-ten grid using helpers from svg.h. CleanupPass rebuilds each subpath without repeated
 * or collinear line points, then removes subpaths that no longer draw and shapes left with no
 * subpaths. Whether rounding comes before or after cleanup depends on the order of passes in the
 * pipeline.
 */
#include "tracer/optimize.h"

#include <algorithm>
#include <cmath>

#include "tracer/svg.h"

namespace qv::tracer {

void QuantizePass::run(VectorDocument& doc) const {
    const double f = power_of_ten(precision_);
    auto round_point = [f](PointF64& p) {
        p.x = round_to_factor(p.x, f);
        p.y = round_to_factor(p.y, f);
    };
    for (Shape& shape : doc.shapes)
        for (SubPath& sub : shape.paths.subpaths)
            for (PathCmd& cmd : sub.cmds) switch (cmd.kind) {
                    case PathCmd::Kind::MoveTo:
                    case PathCmd::Kind::LineTo:
                        round_point(cmd.p[0]);
                        break;
                    case PathCmd::Kind::CubicTo:
                        for (PointF64& p : cmd.p) round_point(p);
                        break;
                    case PathCmd::Kind::Close:
                        break;
                }
}

namespace {

// kSamePoint is a per-axis tolerance; kOnLine is the largest distance of a middle point from the
// line through its neighbours.
constexpr double kSamePoint = 1e-6;
constexpr double kOnLine = 1e-4;

bool same_point(PointF64 a, PointF64 b) {
    return std::abs(a.x - b.x) < kSamePoint && std::abs(a.y - b.y) < kSamePoint;
}

// c is the current point and q the point before it. A LineTo to p is dropped when p equals c. When
// the previous command is also a LineTo, the cross product divided by |p − q| is the distance of c
// from the line q→p. Within kOnLine, the previous line is extended to p instead: q=(0,0), c=(1,0),
// p=(2,0) becomes one line to (2,0). No direction is checked, so a point that doubles back along
// the line is merged as well.
SubPath cleaned(const SubPath& sub) {
    SubPath out;
    out.cmds.reserve(sub.cmds.size());
    PointF64 c{0, 0}, q{0, 0};
    for (const PathCmd& cmd : sub.cmds) {
        switch (cmd.kind) {
            case PathCmd::Kind::LineTo: {
                const PointF64 p = cmd.p[0];
                if (same_point(p, c))
                    break;
                if (!out.cmds.empty() && out.cmds.back().kind == PathCmd::Kind::LineTo) {
                    const double d = std::hypot(p.x - q.x, p.y - q.y);
                    if (d < kSamePoint ||
                        std::abs((c.x - q.x) * (p.y - q.y) - (c.y - q.y) * (p.x - q.x)) / d < kOnLine) {
                        out.cmds.back().p[0] = p;
                        c = p;
                        break;
                    }
                }
                out.cmds.push_back(cmd);
                q = c;
                c = p;
                break;
            }
            case PathCmd::Kind::MoveTo:
                out.cmds.push_back(cmd);
                q = c = cmd.p[0];
                break;
            // The cubic's end point becomes current. A following LineTo is never merged into it,
            // because the previous command is not a LineTo.
            case PathCmd::Kind::CubicTo:
                out.cmds.push_back(cmd);
                q = c;
                c = cmd.p[2];
                break;
            case PathCmd::Kind::Close:
                out.cmds.push_back(cmd);
                break;
        }
    }
    return out;
}

// A subpath with only MoveTo and Close commands draws nothing.
bool draws(const SubPath& sub) {
    return std::any_of(sub.cmds.begin(), sub.cmds.end(), [](const PathCmd& c) {
        return c.kind == PathCmd::Kind::LineTo || c.kind == PathCmd::Kind::CubicTo;
    });
}

}  // namespace

void CleanupPass::run(VectorDocument& doc) const {
    for (Shape& shape : doc.shapes) {
        std::vector<SubPath> kept;
        kept.reserve(shape.paths.subpaths.size());
        for (const SubPath& sub : shape.paths.subpaths) {
            SubPath rebuilt = cleaned(sub);
            if (draws(rebuilt))
                kept.push_back(std::move(rebuilt));
        }
        shape.paths.subpaths = std::move(kept);
    }
    std::erase_if(doc.shapes, [](const Shape& s) { return s.paths.subpaths.empty(); });
}

}  // namespace qv::tracer
