// Cutting a watershed hierarchy into layers: the cut at the threshold's level, boundary
// refinement, fragment and speckle merging, then the region tree and its layers.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "tracer/frontend/watershed.h"

namespace qv::tracer {

namespace {

using Rgb = std::array<int32_t, 3>;

// Union-find root lookup with path halving: each step repoints x at its grandparent, so later
// lookups along the same chain get shorter.
uint32_t find(std::vector<uint32_t>& parent, uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
}

// Sum of absolute channel differences; every colour comparison below uses this distance.
int32_t l1(const Rgb& a, const Rgb& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Per-channel truncating average. Callers keep count positive: cut gives every region at least one
// pixel, and no later step empties a region.
Rgb mean_of(const std::array<uint64_t, 3>& sums, uint64_t count) {
    return {int32_t(sums[0] / count), int32_t(sums[1] / count), int32_t(sums[2] / count)};
}

// Pixels are stored four values apiece, and only the first three channels are read.
Rgb pixel_rgb(const ColorImage& image, size_t p) {
    return {image.pixels[p * 4], image.pixels[p * 4 + 1], image.pixels[p * 4 + 2]};
}

// Working state of one cut. labels_ gives each pixel its region, while counts_ and sums_ hold each
// region's pixel count and channel sums; add_pixel keeps them in step with labels_. touched_
// collects the pixels refine revisited after moves, and merge_fragments uses them as seeds.
class CutState {
  public:
    CutState(const WatershedHierarchy& hierarchy, const ColorImage& image)
        : h_(hierarchy), img_(image), w_(hierarchy.width), ht_(hierarchy.height), n_(w_ * ht_) {}

    // Refinement and fragment merging work only on boundaries between regions, so both are skipped
    // when a single region remains.
    Segmentation run(uint32_t threshold, uint64_t speckle_area) {
        cut(threshold);
        if (region_count_ > 1)
            refine();
        if (region_count_ > 1)
            merge_fragments();
        merge_speckles_and_renumber(speckle_area);
        return layers();
    }

  private:
    Rgb color(size_t p) const { return pixel_rgb(img_, p); }

    // sign is +1 or -1. Subtraction wraps through unsigned arithmetic, yet still lands on the
    // right total because a region's true sums never go negative.
    void add_pixel(uint32_t label, size_t p, int sign) {
        const Rgb c = color(p);
        counts_[label] += uint64_t(int64_t(sign));
        for (int i = 0; i < 3; ++i) sums_[label][size_t(i)] += uint64_t(int64_t(sign) * c[size_t(i)]);
    }

    void cut(uint32_t threshold) {
        std::vector<uint32_t> uf(n_);
        for (size_t i = 0; i < n_; ++i) uf[i] = uint32_t(i);
        const size_t m = h_.merge_edges.size();
        // With no merges, every pixel stays its own region.
        if (m > 0) {
            // Target region count. For example, threshold 51 gives round(2^2) = 4, and threshold
            // 255 gives 2^10 = 1024. The guard keeps the double-to-integer conversion in range for
            // huge thresholds.
            const double raw = std::round(std::pow(2.0, double(threshold) / 25.5));
            uint64_t target =
                raw >= 18446744073709551615.0 ? std::numeric_limits<uint64_t>::max() : uint64_t(raw);
            target = std::clamp<uint64_t>(target, 1, m);
            // Every merge at or below this persistence is applied. With n pixels, m = n - 1 tree
            // edges and target 4, merges merge_order[0..m-4] apply, m - 3 of them, leaving 4
            // regions. Ties at the level merge further, so target is an upper bound. target = m
            // applies only the lowest-persistence merges, and target = 1 applies all of them.
            const uint64_t level = h_.persistence[h_.merge_order[m - target]];
            for (uint32_t k : h_.merge_order) {
                if (h_.persistence[k] > level)
                    break;
                const auto [p, q] = h_.merge_edges[k];
                const uint32_t rp = find(uf, p), rq = find(uf, q);
                if (rp != rq)
                    uf[rq] = rp;
            }
        }
        // Labels are dense and numbered by first appearance in raster order, so pixel 0 always
        // lies in region 0.
        labels_.assign(n_, 0);
        std::vector<int64_t> label_of_root(n_, -1);
        for (size_t p = 0; p < n_; ++p) {
            const uint32_t r = find(uf, uint32_t(p));
            if (label_of_root[r] < 0)
                label_of_root[r] = int64_t(region_count_++);
            labels_[p] = uint32_t(label_of_root[r]);
        }
        counts_.assign(region_count_, 0);
        sums_.assign(region_count_, {0, 0, 0});
        for (size_t p = 0; p < n_; ++p) add_pixel(labels_[p], p, 1);
    }

    // Candidates are the interior pixels with a 4-neighbour in another region, plus each border
    // pixel once. The w_ and ht_ checks keep a one-pixel-wide image from listing its column or row
    // twice.
    void refine() {
        std::vector<size_t> candidates;
        for (size_t y = 1; y + 1 < ht_; ++y)
            for (size_t x = 1; x + 1 < w_; ++x) {
                const size_t p = y * w_ + x;
                const uint32_t l = labels_[p];
                if (labels_[p - 1] != l || labels_[p + 1] != l || labels_[p - w_] != l ||
                    labels_[p + w_] != l)
                    candidates.push_back(p);
            }
        for (size_t x = 0; x < w_; ++x) candidates.push_back(x);
        for (size_t y = 1; y + 1 < ht_; ++y) candidates.push_back(y * w_);
        if (w_ >= 2)
            for (size_t y = 1; y + 1 < ht_; ++y) candidates.push_back(y * w_ + w_ - 1);
        if (ht_ >= 2)
            for (size_t x = 0; x < w_; ++x) candidates.push_back((ht_ - 1) * w_ + x);

        // Runs at most four passes. Means are frozen at the start of each pass, and every move is
        // chosen against them before any move is applied.
        for (int pass = 0; pass < 4; ++pass) {
            std::vector<Rgb> means(region_count_);
            for (size_t k = 0; k < region_count_; ++k) means[k] = mean_of(sums_[k], counts_[k]);
            std::vector<std::pair<size_t, uint32_t>> moves;
            for (size_t p : candidates)
                if (const auto to = choose_boundary_label(p, labels_, means, img_, w_, ht_))
                    moves.emplace_back(p, *to);
            if (moves.empty())
                break;
            std::vector<size_t> next;
            for (const auto& [p, to] : moves) {
                const uint32_t old = labels_[p];
                // A move that would empty its region is skipped, which keeps every count positive
                // for mean_of.
                if (counts_[old] > 1) {
                    labels_[p] = to;
                    add_pixel(old, p, -1);
                    add_pixel(to, p, 1);
                }
                const size_t x = p % w_, y = p / w_;
                // The pixel and its 4-neighbours become the next pass's candidates, even when its
                // move was skipped. Refinement stops early when a pass proposes nothing.
                next.push_back(p);
                if (x > 0)
                    next.push_back(p - 1);
                if (x + 1 < w_)
                    next.push_back(p + 1);
                if (y > 0)
                    next.push_back(p - w_);
                if (y + 1 < ht_)
                    next.push_back(p + w_);
            }
            std::sort(next.begin(), next.end());
            next.erase(std::unique(next.begin(), next.end()), next.end());
            touched_.insert(touched_.end(), next.begin(), next.end());
            candidates = std::move(next);
        }
        std::sort(touched_.begin(), touched_.end());
        touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
    }

    // Moves small detached pieces left behind by refine. From each touched seed it flood-fills the
    // seed's same-label 4-connected piece. The piece moves whole into the neighbouring region
    // whose mean is nearest the piece's mean, but only if it has at most 16 pixels, is not the
    // whole region, and touches another region.
    void merge_fragments() {
        std::vector<bool> visited(n_, false);
        std::vector<size_t> piece;
        std::vector<uint32_t> around;
        for (size_t s : touched_) {
            if (visited[s])
                continue;
            const uint32_t l = labels_[s];
            visited[s] = true;
            piece.assign(1, s);
            around.clear();
            bool abandoned = false;
            for (size_t i = 0; i < piece.size() && !abandoned; ++i) {
                const size_t p = piece[i], x = p % w_, y = p / w_;
                std::array<std::optional<size_t>, 4> nbs{};
                if (x > 0)
                    nbs[0] = p - 1;
                if (x + 1 < w_)
                    nbs[1] = p + 1;
                if (y > 0)
                    nbs[2] = p - w_;
                if (y + 1 < ht_)
                    nbs[3] = p + w_;
                for (const auto& nb : nbs) {
                    if (!nb)
                        continue;
                    const size_t q = *nb;
                    if (labels_[q] != l) {
                        around.push_back(labels_[q]);
                    } else if (visited[q]) {
                        if (std::find(piece.begin(), piece.end(), q) == piece.end()) {
                            abandoned = true;
                            break;
                        }
                    } else {
                        // The fill stops at 17 pixels, which is enough to know the piece exceeds
                        // the 16-pixel limit checked below.
                        if (piece.size() > 16) {
                            abandoned = true;
                            break;
                        }
                        visited[q] = true;
                        piece.push_back(q);
                    }
                }
            }
            // A piece of size counts_[l] or more is the whole region, and a region must not be
            // dissolved here.
            if (abandoned || piece.size() > 16 || piece.size() >= counts_[l] || around.empty())
                continue;
            std::array<uint64_t, 3> sums{0, 0, 0};
            for (size_t p : piece)
                for (size_t c = 0; c < 3; ++c) sums[c] += uint64_t(color(p)[c]);
            const Rgb piece_mean = mean_of(sums, piece.size());
            std::sort(around.begin(), around.end());
            around.erase(std::unique(around.begin(), around.end()), around.end());
            // Neighbour labels are sorted and deduplicated, and only a strictly smaller distance
            // replaces the choice, so ties go to the lowest label.
            uint32_t target = around[0];
            int32_t best = l1(piece_mean, mean_of(sums_[target], counts_[target]));
            for (uint32_t g : around) {
                const int32_t d = l1(piece_mean, mean_of(sums_[g], counts_[g]));
                if (d < best) {
                    best = d;
                    target = g;
                }
            }
            for (size_t p : piece) {
                labels_[p] = target;
                add_pixel(l, p, -1);
                add_pixel(target, p, 1);
            }
        }
    }

    // Repeatedly folds each region smaller than speckle_area into its adjacent region with the
    // nearest mean, using a union-find over labels, then relabels pixels densely. Every count is
    // at least 1, so a speckle_area of 0 or 1 merges nothing.
    void merge_speckles_and_renumber(uint64_t speckle_area) {
        std::vector<uint32_t> uf(region_count_);
        for (size_t i = 0; i < region_count_; ++i) uf[i] = uint32_t(i);
        if (speckle_area > 1) {
            std::vector<std::pair<uint32_t, uint32_t>> pairs;
            // Adjacent label pairs from right and down neighbours, with duplicates kept. Each
            // round resolves them to the current roots.
            for (size_t p = 0; p < n_; ++p) {
                const size_t x = p % w_, y = p / w_;
                if (x + 1 < w_ && labels_[p] != labels_[p + 1])
                    pairs.emplace_back(labels_[p], labels_[p + 1]);
                if (y + 1 < ht_ && labels_[p] != labels_[p + w_])
                    pairs.emplace_back(labels_[p], labels_[p + w_]);
            }
            constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
            struct Best {
                uint64_t cost;
                uint32_t neighbour;
            };
            // In each round, every small root picks its best neighbour from the state at round
            // start: lowest mean distance, with ties going to the lower root. Roots are then
            // merged in index order. Example: with speckle_area 10, a 3-pixel region next to
            // regions at distances 40 and 12 joins the second.
            while (region_count_ > 0) {
                std::vector<Best> best(region_count_, Best{std::numeric_limits<uint64_t>::max(), kNone});
                bool any = false;
                auto offer = [&](uint32_t from, uint32_t to) {
                    if (counts_[from] >= speckle_area)
                        return;
                    const uint64_t cost =
                        uint64_t(l1(mean_of(sums_[from], counts_[from]), mean_of(sums_[to], counts_[to])));
                    if (cost < best[from].cost || (cost == best[from].cost && to < best[from].neighbour))
                        best[from] = {cost, to};
                    any = true;
                };
                for (const auto& [a, b] : pairs) {
                    const uint32_t ra = find(uf, a), rb = find(uf, b);
                    if (ra == rb)
                        continue;
                    offer(ra, rb);
                    offer(rb, ra);
                }
                if (!any)
                    break;
                bool merged = false;
                for (uint32_t r = 0; r < region_count_; ++r) {
                    if (best[r].neighbour == kNone || uf[r] != r)
                        continue;
                    // Resolving the target again handles chains and mutual picks. If A chose B and
                    // B chose A, A merges into B first; B then finds itself as its target and
                    // stays.
                    const uint32_t t = find(uf, best[r].neighbour);
                    if (t == r)
                        continue;
                    uf[r] = t;
                    counts_[t] += counts_[r];
                    for (size_t c = 0; c < 3; ++c) sums_[t][c] += sums_[r][c];
                    merged = true;
                }
                if (!merged)
                    break;
            }
        }
        // New labels follow the raster first appearance of each root, as in cut. Each root's
        // accumulated count and sums carry over.
        std::vector<int64_t> renamed(region_count_, -1);
        std::vector<uint64_t> counts;
        std::vector<std::array<uint64_t, 3>> sums;
        for (size_t p = 0; p < n_; ++p) {
            const uint32_t r = find(uf, labels_[p]);
            if (renamed[r] < 0) {
                renamed[r] = int64_t(counts.size());
                counts.push_back(counts_[r]);
                sums.push_back(sums_[r]);
            }
            labels_[p] = uint32_t(renamed[r]);
        }
        counts_ = std::move(counts);
        sums_ = std::move(sums);
        region_count_ = counts_.size();
    }

    Layer full_layer(const std::array<uint64_t, 3>& sums, uint64_t area) const {
        RegionMask mask{BinaryImage::new_w_h(w_, ht_), 0, 0};
        for (size_t y = 0; y < ht_; ++y)
            for (size_t x = 0; x < w_; ++x) mask.image.set_pixel(x, y, true);
        const Rgb m = mean_of(sums, area);
        return Layer{std::move(mask), Color{uint8_t(m[0]), uint8_t(m[1]), uint8_t(m[2]), 255}};
    }

    // Layers are emitted bottom to top: the whole image in the overall mean colour, then group
    // layers from internal nodes of a region tree, then every region.
    Segmentation layers() {
        Segmentation seg;
        seg.width = uint32_t(w_);
        seg.height = uint32_t(ht_);
        const size_t r = region_count_;
        if (r == 1) {
            seg.layers.push_back(full_layer(sums_[0], counts_[0]));
            return seg;
        }
        std::vector<uint64_t> area(counts_);
        std::vector<std::array<uint64_t, 3>> sums(sums_);
        std::vector<std::pair<uint32_t, uint32_t>> children;
        std::vector<uint32_t> uf(r), top(r);
        for (size_t i = 0; i < r; ++i) uf[i] = top[i] = uint32_t(i);
        // Rebuilds a tree over the final regions by replaying the hierarchy's merges in
        // persistence order. Leaves are nodes 0..r-1. Each merge of two distinct groups adds node
        // r + j, whose children are the two current top nodes and whose area and colour sums are
        // theirs added. The last node created is treated as the root.
        for (uint32_t k : h_.merge_order) {
            const auto [p, q] = h_.merge_edges[k];
            const uint32_t a = labels_[p], b = labels_[q];
            if (a == b)
                continue;
            const uint32_t ra = find(uf, a), rb = find(uf, b);
            if (ra == rb)
                continue;
            children.emplace_back(top[ra], top[rb]);
            area.push_back(area[top[ra]] + area[top[rb]]);
            std::array<uint64_t, 3> s{};
            for (size_t c = 0; c < 3; ++c) s[c] = sums[top[ra]][c] + sums[top[rb]][c];
            sums.push_back(s);
            uf[rb] = ra;
            top[ra] = uint32_t(area.size() - 1);
        }
        // Counting sort: pixels lists pixel indices grouped by label, with region l occupying
        // pixels[offsets[l]] to pixels[offsets[l+1]-1].
        std::vector<size_t> offsets(r + 1, 0), pixels(n_);
        for (size_t p = 0; p < n_; ++p) ++offsets[labels_[p] + 1];
        for (size_t i = 1; i <= r; ++i) offsets[i] += offsets[i - 1];
        std::vector<size_t> fill(offsets.begin(), offsets.end() - 1);
        for (size_t p = 0; p < n_; ++p) pixels[fill[labels_[p]]++] = p;

        // Collects a node's leaf regions by a depth-first walk, then builds a mask over their
        // joint bounding box, coloured with the node's mean.
        auto node_layer = [&](size_t node) {
            std::vector<size_t> stack{node}, regions;
            while (!stack.empty()) {
                const size_t top_node = stack.back();
                stack.pop_back();
                if (top_node < r) {
                    regions.push_back(top_node);
                } else {
                    stack.push_back(children[top_node - r].first);
                    stack.push_back(children[top_node - r].second);
                }
            }
            size_t min_x = w_, min_y = ht_, max_x = 0, max_y = 0;
            for (size_t reg : regions)
                for (size_t i = offsets[reg]; i < offsets[reg + 1]; ++i) {
                    const size_t x = pixels[i] % w_, y = pixels[i] / w_;
                    min_x = std::min(min_x, x);
                    min_y = std::min(min_y, y);
                    max_x = std::max(max_x, x);
                    max_y = std::max(max_y, y);
                }
            RegionMask mask{BinaryImage::new_w_h(max_x - min_x + 1, max_y - min_y + 1), int32_t(min_x),
                            int32_t(min_y)};
            for (size_t reg : regions)
                for (size_t i = offsets[reg]; i < offsets[reg + 1]; ++i)
                    mask.image.set_pixel(pixels[i] % w_ - min_x, pixels[i] / w_ - min_y, true);
            const Rgb m = mean_of(sums[node], area[node]);
            return Layer{std::move(mask), Color{uint8_t(m[0]), uint8_t(m[1]), uint8_t(m[2]), 255}};
        };

        const size_t root = area.size() - 1;
        seg.layers.push_back(full_layer(sums[root], area[root]));
        // Internal nodes are visited from the newest below the root downward. A group layer is
        // emitted only while its area fits in the remaining budget of three image areas. Example:
        // a 100-pixel image gives a budget of 300; a node of area 90 is taken, leaving 210, and a
        // later node of area 250 is skipped.
        uint64_t budget = 3 * uint64_t(n_);
        for (size_t node = root; node-- > r;) {
            if (area[node] > budget)
                continue;
            seg.layers.push_back(node_layer(node));
            budget -= area[node];
        }
        for (size_t i = 0; i < r; ++i) seg.layers.push_back(node_layer(i));
        return seg;
    }

    const WatershedHierarchy& h_;
    const ColorImage& img_;
    size_t w_, ht_, n_;
    std::vector<uint32_t> labels_;
    size_t region_count_ = 0;
    std::vector<uint64_t> counts_;
    std::vector<std::array<uint64_t, 3>> sums_;
    std::vector<size_t> touched_;
};

}  // namespace

// The pixel's own label stands in at border positions, so a pixel whose four positions all carry
// its label gets no move.
std::optional<uint32_t> choose_boundary_label(size_t p, const std::vector<uint32_t>& labels,
                                              const std::vector<std::array<int32_t, 3>>& means,
                                              const ColorImage& image, size_t width, size_t height) {
    const size_t x = p % width, y = p / width;
    const uint32_t o = labels[p];
    const std::array<uint32_t, 4> nb{labels[x > 0 ? p - 1 : p], labels[x + 1 < width ? p + 1 : p],
                                     labels[y > 0 ? p - width : p], labels[y + 1 < height ? p + width : p]};
    if (std::all_of(nb.begin(), nb.end(), [o](uint32_t l) { return l == o; }))
        return std::nullopt;
    const Rgb c = pixel_rgb(image, p);
    const int32_t d_o = l1(c, means[o]);
    uint32_t best = o;
    int32_t best_cost = d_o;
    // Only a neighbour strictly nearer than the current best is tested, so the accepted one is the
    // nearest. Ties go to the first in left, right, up, down order.
    for (uint32_t g : nb) {
        if (g == o)
            continue;
        const int32_t v = l1(c, means[g]);
        if (v >= best_cost)
            continue;
        // By the triangle inequality, d_o + v >= l1(means[o], means[g]); near-equality, within 16,
        // means the colour lies between the two means. Example: means (0,0,0) and (100,0,0) with
        // colour (60,0,0) give 60 + 40 <= 116, so the pixel is accepted. Otherwise another
        // neighbour k may pair with g.
        bool accept = d_o + v <= l1(means[o], means[g]) + 16;
        for (uint32_t k : nb) {
            if (accept)
                break;
            if (k == o || k == g)
                continue;
            accept = v + l1(c, means[k]) <= l1(means[k], means[g]) + 16;
        }
        if (accept) {
            best = g;
            best_cost = v;
        }
    }
    if (best == o)
        return std::nullopt;
    return best;
}

// Each cut builds a fresh CutState, leaving the hierarchy unchanged so it can be cut again.
Segmentation WatershedHierarchy::cut(const ColorImage& image, uint32_t threshold,
                                     uint64_t speckle_area) const {
    return CutState(*this, image).run(threshold, speckle_area);
}

}  // namespace qv::tracer
