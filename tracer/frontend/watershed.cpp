/*
 * Builds a watershed merge tree over the 4-neighbour pixel graph, where edge weight is the largest
 * per-channel difference. Edges are bucket-sorted by weight and joined with union-find, which
 * creates one internal node per merge, 2n - 1 nodes in total. Area and volume are then accumulated
 * bottom-up, each merge's persistence is the smaller volume of its two children, and merge_order
 * lists the merges by rising persistence. WatershedFrontend builds this tree and cuts it with its
 * threshold and speckle area.
 */
#include "tracer/frontend/watershed.h"

#include <algorithm>
#include <array>

#include "tracer/error.h"

namespace qv::tracer {

namespace {

uint32_t find(std::vector<uint32_t>& parent, uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
}

}  // namespace

WatershedHierarchy WatershedHierarchy::build(const ColorImage& image) {
    const size_t w = image.width, h = image.height;
    if (w == 0 || h == 0)
        throw Error::empty_image();
    WatershedHierarchy out;
    out.width = w;
    out.height = h;
    const size_t n = w * h;
    // A single pixel has no edges, so every merge vector stays empty.
    if (n == 1)
        return out;

    const auto& px = image.pixels;
    auto weight = [&](size_t p, size_t q) {
        int m = 0;
        // For example, (10, 200, 30) against (20, 180, 30) gives max(10, 20, 0) = 20.
        for (size_t c = 0; c < 3; ++c) m = std::max(m, std::abs(int(px[p * 4 + c]) - int(px[q * 4 + c])));
        return uint8_t(m);
    };
    // Slot 2p holds the weight of the right edge of p, and slot 2p + 1 the weight of its down
    // edge. The slot index doubles as the edge id.
    std::vector<uint8_t> slots(2 * n, 0);
    // A counting sort over 256 weights: counts go in at weight + 1, so the prefix sum gives each
    // weight's first position. Within one weight, edges keep their pixel order.
    std::array<size_t, 257> start{};
    for (size_t p = 0; p < n; ++p) {
        const size_t x = p % w, y = p / w;
        if (x + 1 < w)
            ++start[size_t(slots[2 * p] = weight(p, p + 1)) + 1];
        if (y + 1 < h)
            ++start[size_t(slots[2 * p + 1] = weight(p, p + w)) + 1];
    }
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<uint32_t> sorted(start[256]);
    for (size_t p = 0; p < n; ++p) {
        const size_t x = p % w, y = p / w;
        if (x + 1 < w)
            sorted[start[slots[2 * p]]++] = uint32_t(2 * p);
        if (y + 1 < h)
            sorted[start[slots[2 * p + 1]]++] = uint32_t(2 * p + 1);
    }

    const size_t nodes = 2 * n - 1;
    std::vector<uint32_t> uf(n), top(n), parent(nodes, 0xFFFFFFFFu);
    for (size_t i = 0; i < n; ++i) uf[i] = top[i] = uint32_t(i);
    std::vector<uint8_t> altitude(nodes, 0);
    std::vector<uint64_t> area(nodes, 0), volume(nodes, 0);
    std::fill(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(n), 1);
    std::vector<std::pair<uint32_t, uint32_t>> children(n - 1);
    out.merge_edges.resize(n - 1);
    size_t j = n;
    // Kruskal's method in ascending weight. top tracks the tree node currently standing for each
    // union-find root, and j is the next internal node.
    for (uint32_t s : sorted) {
        const uint32_t p = s / 2, q = s % 2 == 0 ? p + 1 : uint32_t(p + w);
        const uint32_t a = find(uf, p), b = find(uf, q);
        if (a == b)
            continue;
        altitude[j] = slots[s];
        children[j - n] = {top[a], top[b]};
        out.merge_edges[j - n] = {p, q};
        parent[top[a]] = parent[top[b]] = uint32_t(j);
        uf[b] = a;
        top[a] = uint32_t(j);
        ++j;
    }
    // Every child's index is lower than its parent's, so one forward pass propagates area and
    // volume. The last node is the root and has no parent.
    for (size_t node = 0; node + 1 < nodes; ++node) {
        const uint32_t up = parent[node];
        area[up] += area[node];
        volume[node] += area[node] * uint64_t(altitude[up] - altitude[node]);
        volume[up] += volume[node];
    }
    // A node at the same altitude as its parent belongs to the same plateau, so it takes its
    // larger child's volume instead.
    for (size_t node = n; node + 1 < nodes; ++node)
        if (altitude[node] == altitude[parent[node]])
            volume[node] = std::max(volume[children[node - n].first], volume[children[node - n].second]);
    out.persistence.resize(n - 1);
    for (size_t k = 0; k + 1 < n; ++k)
        out.persistence[k] = std::min(volume[children[k].first], volume[children[k].second]);
    out.merge_order.resize(n - 1);
    for (size_t k = 0; k + 1 < n; ++k) out.merge_order[k] = uint32_t(k);
    // A stable sort keeps equal-persistence merges in creation order, which is lower altitude
    // first.
    std::stable_sort(out.merge_order.begin(), out.merge_order.end(),
                     [&](uint32_t a, uint32_t b) { return out.persistence[a] < out.persistence[b]; });
    return out;
}

Segmentation WatershedFrontend::segment(const ColorImage& image) const {
    return WatershedHierarchy::build(image).cut(image, threshold_, speckle_area_);
}

// Progress and cancellation are handled only after the whole segmentation is done.
Segmentation WatershedFrontend::segment_with(const ColorImage& image, const Ctx& ctx) const {
    Segmentation seg = segment(image);
    ctx.check();
    ctx.report(0, 1.0f);
    return seg;
}

}  // namespace qv::tracer
