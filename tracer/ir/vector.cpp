/*
 * Turns fitted geometry into drawable path commands. A fitted outline becomes one closed sub-path,
 * and MultiPath keeps only sub-paths that have commands.
 */
#include "tracer/ir/vector.h"

namespace qv::tracer {

SubPath FittedGeom::into_closed_subpath() const {
    SubPath out;
    // Curves are drawn as a chain from the first curve's start. Only each curve's controls and end
    // are written, so each curve is taken to start where the previous one ended.
    if (const auto* curves = std::get_if<Curves>(&geom)) {
        if (curves->curves.empty())
            return out;
        out.cmds.reserve(curves->curves.size() + 2);
        out.cmds.push_back(PathCmd::move_to(curves->curves.front().start));
        for (const auto& c : curves->curves) out.cmds.push_back(PathCmd::cubic_to(c.control1, c.control2, c.end));
        out.cmds.push_back(PathCmd::close());
        return out;
    }
    const auto& pts = std::get<Polyline>(geom).points;
    // Fewer than two points give no commands.
    if (pts.size() < 2)
        return out;
    // A final point that repeats the first is dropped because Close returns to the start anyway.
    // Example: five points with the last equal to the first give MoveTo, three LineTo and Close.
    size_t m = pts.size();
    if (pts.back() == pts.front())
        --m;
    out.cmds.reserve(m + 1);
    out.cmds.push_back(PathCmd::move_to(pts[0]));
    for (size_t i = 1; i < m; ++i) out.cmds.push_back(PathCmd::line_to(pts[i]));
    out.cmds.push_back(PathCmd::close());
    return out;
}

void MultiPath::push(SubPath sub) {
    if (!sub.cmds.empty())
        subpaths.push_back(std::move(sub));
}

bool MultiPath::is_empty() const {
    for (const SubPath& s : subpaths)
        if (!s.cmds.empty())
            return false;
    return true;
}

}  // namespace qv::tracer
