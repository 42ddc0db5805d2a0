/*
 * Builds a label map from layered region masks, optionally merges neighbouring regions with close
 * mean colours, and extracts the boundary graph between labels. Lattice point (x, y) is the
 * top-left corner of pixel (x, y), with y growing downward. A lattice point where three or four
 * boundary edges meet becomes a node. Segments are the runs of edges traced from node to node, and
 * loops that touch no node are stored as rings. GraphBuilder keeps one visited flag per unit edge,
 * so each boundary edge is traced exactly once.
 */
#include "tracer/mosaic/graph.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <stdexcept>
#include <tuple>
#include <unordered_set>

namespace qv::tracer {

// Left falls through to the final return, so every path returns a value.
PointI32 step_of(LatticeDirection d) {
    switch (d) {
        case LatticeDirection::Up:
            return {0, -1};
        case LatticeDirection::Right:
            return {1, 0};
        case LatticeDirection::Down:
            return {0, 1};
        case LatticeDirection::Left:
            break;
    }
    return {-1, 0};
}

// Stepping Right from (2,3) crosses the edge between pixels (2,2) above and (2,3) below; with y
// downward the left side is above, giving (2,2).
PointI32 left_pixel(int32_t x, int32_t y, LatticeDirection d) {
    switch (d) {
        case LatticeDirection::Up:
            return {x - 1, y - 1};
        case LatticeDirection::Right:
            return {x, y - 1};
        case LatticeDirection::Down:
            return {x, y};
        case LatticeDirection::Left:
            break;
    }
    return {x - 1, y};
}

namespace {

// Gives the other pixel beside the same unit edge that left_pixel uses.
PointI32 right_pixel(int32_t x, int32_t y, LatticeDirection d) {
    switch (d) {
        case LatticeDirection::Up:
            return {x, y - 1};
        case LatticeDirection::Right:
            return {x, y};
        case LatticeDirection::Down:
            return {x - 1, y};
        case LatticeDirection::Left:
            break;
    }
    return {x - 1, y - 1};
}

}  // namespace

// The signed 64-bit coordinates let callers pass x - 1 or y - 1 at zero without wrapping.
int32_t LabelMap::at(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= int64_t(width) || y >= int64_t(height))
        return -1;
    return labels[size_t(y) * width + size_t(x)];
}

// Label i is layer i and colors[i] is that layer's colour, even when no pixel of that layer
// survives being painted over.
LabelMap LabelMap::from_segmentation(const Segmentation& seg) {
    LabelMap map;
    map.width = seg.width;
    map.height = seg.height;
    map.labels.assign(size_t(seg.width) * seg.height, -1);
    for (size_t i = 0; i < seg.layers.size(); ++i) {
        const RegionMask& m = seg.layers[i].mask;
        map.colors.push_back(seg.layers[i].color);
        for (size_t y = 0; y < m.image.height; ++y)
            for (size_t x = 0; x < m.image.width; ++x) {
                const int64_t ix = m.x + int64_t(x), iy = m.y + int64_t(y);
                if (ix < 0 || iy < 0 || ix >= seg.width || iy >= seg.height || !m.image.get_pixel(x, y))
                    continue;
                map.labels[size_t(iy) * seg.width + size_t(ix)] = int32_t(i);
            }
    }
    return map;
}

// Does nothing with fewer than two colours or a negative threshold.
void LabelMap::merge_similar(int32_t threshold) {
    if (colors.size() < 2 || threshold < 0)
        return;
    const size_t n = colors.size();
    // Each label keeps its pixel count and its colour summed over those pixels, so merging adds
    // the sums and the mean stays exact up to integer division. A zero count is treated as 1 to
    // avoid dividing by zero. With means (10,20,30) and (13,20,26) the distance is 3 + 0 + 4 = 7.
    struct Sums {
        uint64_t count = 0, r = 0, g = 0, b = 0;
        int32_t distance(const Sums& o) const {
            const uint64_t na = std::max<uint64_t>(count, 1), nb = std::max<uint64_t>(o.count, 1);
            auto d = [](uint64_t a, uint64_t b) { return a > b ? a - b : b - a; };
            return int32_t(d(r / na, o.r / nb) + d(g / na, o.g / nb) + d(b / na, o.b / nb));
        }
    };
    std::vector<Sums> sums(n);
    for (int32_t l : labels)
        if (l >= 0)
            ++sums[size_t(l)].count;
    for (size_t i = 0; i < n; ++i) {
        sums[i].r = sums[i].count * colors[i].r;
        sums[i].g = sums[i].count * colors[i].g;
        sums[i].b = sums[i].count * colors[i].b;
    }

    // Each unordered pair of 4-adjacent labels is recorded once under the key lo << 32 | hi.
    // Checking only the right and lower neighbour covers every adjacency, and diagonal contact
    // does not count.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::unordered_set<uint64_t> seen;
    auto add_pair = [&](int32_t a, int32_t b) {
        if (b < 0 || b == a)
            return;
        const int32_t lo = std::min(a, b), hi = std::max(a, b);
        if (seen.insert(uint64_t(uint32_t(lo)) << 32 | uint32_t(hi)).second)
            pairs.emplace_back(lo, hi);
    };
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const int32_t a = at(x, y);
            if (a < 0)
                continue;
            if (x + 1 < width)
                add_pair(a, at(x + 1, y));
            if (y + 1 < height)
                add_pair(a, at(x, y + 1));
        }
    std::vector<std::tuple<int32_t, int32_t, int32_t>> sorted;
    sorted.reserve(pairs.size());
    for (const auto& [a, b] : pairs) sorted.emplace_back(sums[size_t(a)].distance(sums[size_t(b)]), a, b);
    // The sort is by the starting distance, so the closest pairs are tried first; ties are ordered
    // by label.
    std::sort(sorted.begin(), sorted.end());

    // Union-find with path halving; a merged root's sums hold the whole group.
    std::vector<size_t> parent(n);
    for (size_t i = 0; i < n; ++i) parent[i] = i;
    auto find = [&](size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    // Every merge changes the surviving root's mean, so a pair rejected earlier may now pass.
    // Passes repeat until one merges nothing, and each pair is rechecked on its current roots.
    for (bool merged = true; merged;) {
        merged = false;
        for (const auto& [dist, a, b] : sorted) {
            const size_t ra = find(size_t(a)), rb = find(size_t(b));
            if (ra == rb || sums[ra].distance(sums[rb]) > threshold)
                continue;
            parent[rb] = ra;
            sums[ra].count += sums[rb].count;
            sums[ra].r += sums[rb].r;
            sums[ra].g += sums[rb].g;
            sums[ra].b += sums[rb].b;
            merged = true;
        }
    }

    // Groups are renumbered in the order their first pixel appears in scan order. Their colour is
    // the truncated mean with full alpha, and a group with no pixels gets no label at all.
    std::vector<int32_t> relabel(n, -1);
    std::vector<Color> merged_colors;
    for (int32_t& l : labels) {
        if (l < 0)
            continue;
        const size_t root = find(size_t(l));
        if (relabel[root] < 0) {
            relabel[root] = int32_t(merged_colors.size());
            const Sums& s = sums[root];
            const uint64_t c = std::max<uint64_t>(s.count, 1);
            merged_colors.push_back(Color{uint8_t(s.r / c), uint8_t(s.g / c), uint8_t(s.b / c), 255});
        }
        l = relabel[root];
    }
    colors = std::move(merged_colors);
}

// The four pixels around the point are compared pairwise, and pixels outside the image read as -1,
// so the image border is a boundary. Labels tl=0, tr=0, bl=1, br=1 give Right|Left (mask 10), a
// straight pass-through. A single set bit cannot occur, because the label cannot change exactly
// once going around the four pixels.
uint8_t lattice_edge_mask(const LabelMap& map, int32_t x, int32_t y) {
    const int32_t tl = map.at(x - 1, y - 1), tr = map.at(x, y - 1), bl = map.at(x - 1, y), br = map.at(x, y);
    return uint8_t((tl != tr ? 1 : 0) | (tr != br ? 2 : 0) | (bl != br ? 4 : 0) | (tl != bl ? 8 : 0));
}

namespace {

class GraphBuilder {
  public:
    // node_at_ covers the (w+1)(h+1) lattice points. vertical_ flags the (w+1)·h vertical unit
    // edges and horizontal_ flags the w·(h+1) horizontal ones.
    explicit GraphBuilder(const LabelMap& map)
        : map_(map),
          w_(map.width),
          h_(map.height),
          node_at_(size_t(w_ + 1) * (h_ + 1), -1),
          vertical_(size_t(w_ + 1) * h_, false),
          horizontal_(size_t(w_) * (h_ + 1), false) {}

    BoundaryGraph build() {
        for (int32_t y = 0; y <= int32_t(h_); ++y)
            for (int32_t x = 0; x <= int32_t(w_); ++x)
                if (std::popcount(lattice_edge_mask(map_, x, y)) >= 3) {
                    node_at_[index(x, y)] = int32_t(graph_.nodes.size());
                    graph_.nodes.push_back(Node{{}, x, y});
                }
        // From each node, every unvisited boundary edge is traced to its end node. The start slot
        // gets a forward reference. The end node's slot is the reverse of the last step, because
        // that is the direction in which the segment leaves the end node when walked backwards.
        for (uint32_t n = 0; n < graph_.nodes.size(); ++n) {
            const int32_t x = graph_.nodes[n].x, y = graph_.nodes[n].y;
            const uint8_t mask = lattice_edge_mask(map_, x, y);
            for (uint8_t d = 0; d < 4; ++d) {
                const auto dir = LatticeDirection(d);
                if (!(mask & (1 << d)) || visited(x, y, dir))
                    continue;
                Segment seg = trace(x, y, dir);
                const PointI32 last = seg.points.back();
                const int32_t end = node_at_[index(last.x, last.y)];
                // A trace stops only at a node or back at its own start, which is a node here, so
                // this holds for every trace started in this loop.
                if (end < 0)
                    throw std::logic_error("segment must end at a node");
                seg.start = n;
                seg.end = uint32_t(end);
                const uint32_t s = uint32_t(graph_.segments.size());
                graph_.nodes[n].slots[d] = SegRef{s, true};
                graph_.nodes[size_t(end)].slots[uint8_t(reverse(seg.end_dir))] = SegRef{s, false};
                graph_.segments.push_back(std::move(seg));
            }
        }
        // Edges still unvisited lie on closed loops that touch no node. Each loop is traced until
        // it returns to its start, and its start and end stay empty.
        for (int32_t y = 0; y <= int32_t(h_); ++y)
            for (int32_t x = 0; x <= int32_t(w_); ++x) {
                const uint8_t mask = lattice_edge_mask(map_, x, y);
                for (uint8_t d = 0; d < 4; ++d) {
                    if (!(mask & (1 << d)) || visited(x, y, LatticeDirection(d)))
                        continue;
                    Segment seg = trace(x, y, LatticeDirection(d));
                    seg.end_dir = LatticeDirection::Up;
                    graph_.segments.push_back(std::move(seg));
                }
            }
        return std::move(graph_);
    }

  private:
    size_t index(int32_t x, int32_t y) const { return size_t(y) * (w_ + 1) + size_t(x); }

    // The visited flag of the unit edge of a step from (x, y).
    std::vector<bool>::reference edge(int32_t x, int32_t y, LatticeDirection d) {
        switch (d) {
            case LatticeDirection::Up:
                return vertical_[size_t(y - 1) * (w_ + 1) + size_t(x)];
            case LatticeDirection::Down:
                return vertical_[size_t(y) * (w_ + 1) + size_t(x)];
            case LatticeDirection::Right:
                return horizontal_[size_t(y) * w_ + size_t(x)];
            case LatticeDirection::Left:
                break;
        }
        return horizontal_[size_t(y) * w_ + size_t(x - 1)];
    }
    bool visited(int32_t x, int32_t y, LatticeDirection d) { return edge(x, y, d); }

    // The left and right labels are read from the first step only. Between nodes every point has
    // exactly two edges and separates only two labels, so the sides do not change along the
    // segment.
    Segment trace(int32_t x0, int32_t y0, LatticeDirection dir) {
        Segment seg;
        seg.start_dir = dir;
        const PointI32 l = left_pixel(x0, y0, dir), r = right_pixel(x0, y0, dir);
        seg.left = map_.at(l.x, l.y);
        seg.right = map_.at(r.x, r.y);
        PointI32 p{x0, y0};
        seg.points.push_back(p);
        while (true) {
            edge(p.x, p.y, dir) = true;
            p += step_of(dir);
            seg.points.push_back(p);
            const uint8_t mask = lattice_edge_mask(map_, p.x, p.y);
            if (std::popcount(mask) >= 3 || (p.x == x0 && p.y == y0))
                break;
            using D = LatticeDirection;
            // At a point with two edges, one of them is the edge just arrived on, the reverse of
            // dir, and each test excludes it. Arriving Right at a point with mask Down|Left: Up
            // and Right are not set, and Down is set while dir is not Up, so the walk continues
            // Down.
            if (dir != D::Down && (mask & 1)) {
                dir = D::Up;
            } else if (dir != D::Left && (mask & 2)) {
                dir = D::Right;
            } else if (dir != D::Up && (mask & 4)) {
                dir = D::Down;
            } else {
                dir = D::Left;
            }
        }
        seg.end_dir = dir;
        return seg;
    }

    const LabelMap& map_;
    uint32_t w_, h_;
    std::vector<int32_t> node_at_;
    std::vector<bool> vertical_, horizontal_;
    BoundaryGraph graph_;
};

}  // namespace

BoundaryGraph BoundaryGraph::extract(const LabelMap& map) {
    return GraphBuilder(map).build();
}

}  // namespace qv::tracer
