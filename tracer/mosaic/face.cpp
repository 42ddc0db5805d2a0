/*
 * Turns the boundary graph into faces: closed contours of segment references, grouped by region
 * label and connected piece. component_grid numbers the 8-connected components of equal
 * non-negative label. trace_faces walks each side of every node-bounded segment that has a region
 * on it. At each node it takes the first present lattice edge, among right turn, straight and left
 * turn, that keeps the same region on the left, and stops when it is back at its first segment;
 * ring segments form one-segment contours by themselves. Each contour is filed under its region
 * and the component of the pixel left of its first step, so an outer boundary and its holes end up
 * in one MosaicRegion. The result is sorted by label, then component.
 */
#include "tracer/mosaic/face.h"

#include <map>
#include <stdexcept>
#include <utility>

namespace qv::tracer {

// Pixels with a negative label stay -1. Every other pixel gets a component index, with
// 8-neighbours of equal label joined, numbered from 0 in raster order of each component's first
// pixel.
std::vector<int32_t> component_grid(const LabelMap& map) {
    const int64_t w = map.width, h = map.height;
    std::vector<int32_t> grid(size_t(w * h), -1);
    std::vector<int64_t> stack;
    int32_t next = 0;
    for (int64_t start = 0; start < w * h; ++start) {
        const int32_t label = map.labels[size_t(start)];
        if (label < 0 || grid[size_t(start)] >= 0)
            continue;
        grid[size_t(start)] = next;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int64_t p = stack.back();
            stack.pop_back();
            const int64_t px = p % w, py = p / w;
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dx = -1; dx <= 1; ++dx) {
                    const int64_t nx = px + dx, ny = py + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const size_t q = size_t(ny * w + nx);
                    if (map.labels[q] != label || grid[q] >= 0)
                        continue;
                    grid[q] = next;
                    stack.push_back(int64_t(q));
                }
        }
        ++next;
    }
    return grid;
}

namespace {

// Maps a unit step between consecutive lattice points to its direction; any other difference
// throws.
LatticeDirection direction_between(PointI32 a, PointI32 b) {
    const PointI32 d = b - a;
    if (d == PointI32{0, -1})
        return LatticeDirection::Up;
    if (d == PointI32{1, 0})
        return LatticeDirection::Right;
    if (d == PointI32{0, 1})
        return LatticeDirection::Down;
    if (d == PointI32{-1, 0})
        return LatticeDirection::Left;
    throw std::logic_error("consecutive lattice points differ by one unit step");
}

}  // namespace

// Finds the segment's first point and first direction for the requested way of travel. Forwards
// uses its start node and start_dir; backwards uses its end node with end_dir reversed; a ring
// uses its first or last two points. Returns the component of the pixel left of that first step,
// or -1 when that pixel lies outside the image.
int32_t region_left_of_segment(const BoundaryGraph& graph, uint32_t width, uint32_t height,
                               const std::vector<int32_t>& grid, uint32_t segment, bool forward) {
    const Segment& s = graph.segments[segment];
    PointI32 from;
    LatticeDirection dir;
    if (s.start) {
        if (forward) {
            const Node& n = graph.nodes[*s.start];
            from = {n.x, n.y};
            dir = s.start_dir;
        } else {
            if (!s.end)
                throw std::logic_error("non-ring segment has an end node");
            const Node& n = graph.nodes[*s.end];
            from = {n.x, n.y};
            dir = reverse(s.end_dir);
        }
    } else {
        const size_t k = s.points.size();
        from = forward ? s.points[0] : s.points[k - 1];
        dir = direction_between(from, forward ? s.points[1] : s.points[k - 2]);
    }
    const PointI32 px = left_pixel(from.x, from.y, dir);
    if (px.x < 0 || px.y < 0 || px.x >= int32_t(width) || px.y >= int32_t(height))
        return -1;
    return grid[size_t(px.y) * width + size_t(px.x)];
}

std::vector<MosaicRegion> trace_faces(const LabelMap& map, const BoundaryGraph& graph) {
    const std::vector<int32_t> components = component_grid(map);
    std::map<std::pair<int32_t, int32_t>, std::vector<Contour>> faces;
    auto file = [&](Contour contour, int32_t region) {
        const SegRef first = contour.refs.front();
        const int32_t piece =
            region_left_of_segment(graph, map.width, map.height, components, first.segment, first.forward);
        faces[{region, piece}].push_back(std::move(contour));
    };

    // One visited flag per segment and direction (0 forwards, 1 backwards), so no side of a
    // segment is walked twice.
    std::vector<std::array<bool, 2>> visited(graph.segments.size(), {false, false});
    for (uint32_t s = 0; s < graph.segments.size(); ++s) {
        const Segment& seg = graph.segments[s];
        if (!seg.start)
            continue;
        for (bool forward : {true, false}) {
            const int32_t region = forward ? seg.left : seg.right;
            if (region < 0 || visited[s][forward ? 0 : 1])
                continue;
            Contour contour;
            const SegRef first{s, forward};
            SegRef cur = first;
            while (true) {
                visited[cur.segment][cur.forward ? 0 : 1] = true;
                contour.refs.push_back(cur);
                const Segment& cs = graph.segments[cur.segment];
                // A forward step ends at the segment's end node and a backward one at its start
                // node; the arrival direction is flipped to match.
                const Node& node = graph.nodes[cur.forward ? *cs.end : *cs.start];
                const LatticeDirection arrival = cur.forward ? cs.end_dir : reverse(cs.start_dir);
                const uint8_t mask = lattice_edge_mask(map, node.x, node.y);
                std::optional<LatticeDirection> out;
                // Trying the right turn first, then straight, then left, and never a U-turn, takes
                // the tightest turn that keeps the region on the left.
                for (LatticeDirection d : {turn_right(arrival), arrival, turn_left(arrival)}) {
                    const PointI32 px = left_pixel(node.x, node.y, d);
                    if ((mask & (1 << uint8_t(d))) && map.at(px.x, px.y) == region) {
                        out = d;
                        break;
                    }
                }
                if (!out)
                    throw std::logic_error(
                        "internal error: entered unreachable code: no successor edge keeps the region on the "
                        "left");
                // The node's slot for the chosen direction names the segment and direction that
                // leave that way. The walk ends when it is back at the first one.
                const auto& slot = node.slots[uint8_t(*out)];
                if (!slot)
                    throw std::logic_error("successor direction must have an outgoing segment");
                cur = *slot;
                if (cur == first)
                    break;
            }
            file(std::move(contour), region);
        }
    }
    // Segments with no start node are closed rings. Each forms a one-segment contour on every side
    // that has a region.
    for (uint32_t s = 0; s < graph.segments.size(); ++s) {
        const Segment& seg = graph.segments[s];
        if (seg.start)
            continue;
        if (seg.left >= 0)
            file(Contour{{SegRef{s, true}}}, seg.left);
        if (seg.right >= 0)
            file(Contour{{SegRef{s, false}}}, seg.right);
    }

    std::vector<MosaicRegion> regions;
    // Iterating the std::map yields regions sorted by label, then by component.
    for (auto& [key, contours] : faces)
        regions.push_back(MosaicRegion{std::move(contours), uint32_t(key.first)});
    return regions;
}

}  // namespace qv::tracer
