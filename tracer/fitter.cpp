/*
 * Fits a layer's mask into output geometry. All three CurveFitter subclasses call
 * fit_layer_outlines, differing only in the simplify mode and in whether the spline parameters
 * come from the fitter or from fixed constants. fit_layer_outlines traces the whole mask in one
 * call when a run-based union-find check finds one 4-connected part spanning the bounding box.
 * Otherwise it splits the mask into clusters and traces each at its own offset. Each traced path
 * element becomes a FittedGeom through to_geom.
 */
#include "tracer/fitter.h"

#include <algorithm>
#include <numbers>
#include <type_traits>

#include "clustering/clusters.h"
#include "clustering/path/compound.h"

namespace qv::tracer {

namespace {

// The spline parameters the pixel and polygon fitters pass, which only `Spline` mode reads.
constexpr double kFixedCorner = 60.0 / 180.0 * std::numbers::pi;
constexpr double kFixedSplice = 45.0 / 180.0 * std::numbers::pi;
constexpr double kFixedLength = 4.0;
constexpr size_t kFixedIterations = 10;

// Consecutive cubics share endpoints, so n = 3k + 1 points give k curves. For example, 7 points
// give the curves 0-3 and 3-6. Any other count yields an empty Curves.
FittedGeom to_geom(const clustering::CompoundPathElement& element) {
    return std::visit(
        [](const auto& e) -> FittedGeom {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, clustering::Spline>) {
                FittedGeom::Curves curves;
                const size_t n = e.points.size();
                if (n >= 4 && (n - 1) % 3 == 0) {
                    curves.curves.reserve((n - 1) / 3);
                    for (size_t k = 0; k + 3 < n; k += 3)
                        curves.curves.push_back(
                            {e.points[k], e.points[k + 1], e.points[k + 2], e.points[k + 3]});
                }
                return FittedGeom{std::move(curves)};
            } else {
                FittedGeom::Polyline line;
                line.points.reserve(e.path.size());
                for (const auto& p : e.path) line.points.push_back(PointF64{double(p.x), double(p.y)});
                return FittedGeom{std::move(line)};
            }
        },
        element);
}

// Uses path halving: each step re-points i at its grandparent, which shortens the chain for later
// lookups.
size_t find_root(std::vector<size_t>& parent, size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

// True when the set pixels form one 4-connected part whose bounding box is the whole
// mask: then that part's own mask is the layer's mask, and labelling it pixel by pixel
// can be skipped. Works on runs of set bits, so it costs little more than reading the words.
bool is_one_part_filling_mask(const BinaryImage& img) {
    const size_t w = img.width, h = img.height;
    // An empty mask reports false, so the caller takes the per-cluster path.
    if (w == 0 || h == 0)
        return false;
    struct Run {
        size_t begin, end, id;
    };
    std::vector<size_t> parent;
    std::vector<Run> prev, cur;
    size_t min_x = w, max_x = 0;
    for (size_t y = 0; y < h; ++y) {
        cur.clear();
        const size_t row = y * w, row_end = row + w;
        for (size_t b = img.next_bit(row, row_end, true); b < row_end; b = img.next_bit(b, row_end, true)) {
            const size_t e = img.next_bit(b, row_end, false);
            // Each run gets a fresh union-find entry whose id equals its index in parent.
            cur.push_back({b - row, e - row, parent.size()});
            parent.push_back(parent.size());
            // Searching resumes at e, the first clear bit, so the next set bit found starts a new
            // run.
            b = e;
        }
        // An empty first or last row means the set pixels cannot span the full height, so the
        // check fails early. Empty middle rows are allowed here but leave the parts disconnected,
        // which the root check below catches.
        if (cur.empty() && (y == 0 || y + 1 == h))
            return false;
        if (!cur.empty()) {
            min_x = std::min(min_x, cur.front().begin);
            max_x = std::max(max_x, cur.back().end);
        }
        // Both run lists are sorted by column, so a merge-style sweep finds every overlapping
        // pair. Half-open ranges must share a column, which is 4-connectivity: prev [2,5) and cur
        // [5,7) touch only diagonally and are not joined. Whichever run ends first is advanced.
        for (size_t i = 0, j = 0; i < cur.size() && j < prev.size();) {
            if (cur[i].begin < prev[j].end && prev[j].begin < cur[i].end)
                parent[find_root(parent, cur[i].id)] = find_root(parent, prev[j].id);
            if (cur[i].end < prev[j].end) {
                ++i;
            } else {
                ++j;
            }
        }
        std::swap(prev, cur);
    }
    // The runs must reach both column 0 and column w, so the parts cover the full width.
    if (min_x != 0 || max_x != w)
        return false;
    // Row 0 is known to be non-empty here, so entry 0 exists. Every run must share its root.
    const size_t root = find_root(parent, 0);
    for (size_t i = 1; i < parent.size(); ++i)
        if (find_root(parent, i) != root)
            return false;
    return true;
}

}  // namespace

std::vector<FittedGeom> fit_layer_outlines(const Layer& layer, PathSimplifyMode mode, double corner,
                                           double length, size_t iterations, double splice) {
    std::vector<FittedGeom> out;
    auto append_outlines = [&](clustering::PointI32 offset, const BinaryImage& part) {
        const clustering::CompoundPath compound = clustering::clusters::Cluster::image_to_compound_path(
            offset, part, mode, corner, length, iterations, splice);
        for (const auto& element : compound.paths) out.push_back(to_geom(element));
    };
    // In this case the layer's own mask and offset are traced as they stand, with no cluster
    // split.
    if (is_one_part_filling_mask(layer.mask.image)) {
        append_outlines({layer.mask.x, layer.mask.y}, layer.mask.image);
        return out;
    }
    // Each part is traced at the layer's offset plus its own rectangle's corner.
    for (const auto& part : layer.mask.image.to_clusters(false).clusters)
        append_outlines({layer.mask.x + part.rect.left, layer.mask.y + part.rect.top},
                        part.to_binary_image());
    return out;
}

std::vector<FittedGeom> PixelFitter::fit_region(const Layer& layer) const {
    return fit_layer_outlines(layer, PathSimplifyMode::None, kFixedCorner, kFixedLength, kFixedIterations,
                              kFixedSplice);
}

std::vector<FittedGeom> PolygonFitter::fit_region(const Layer& layer) const {
    return fit_layer_outlines(layer, PathSimplifyMode::Polygon, kFixedCorner, kFixedLength, kFixedIterations,
                              kFixedSplice);
}

std::vector<FittedGeom> SplineFitter::fit_region(const Layer& layer) const {
    return fit_layer_outlines(layer, PathSimplifyMode::Spline, corner_threshold_, length_threshold_,
                              max_iterations_, splice_threshold_);
}

}  // namespace qv::tracer
