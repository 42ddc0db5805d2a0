#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "clustering/color.h"
#include "clustering/color_clusters/adjacency.h"
#include "clustering/color_clusters/cluster.h"
#include "clustering/color_clusters/container.h"
#include "clustering/color_clusters/region_tally.h"
#include "clustering/image/format.h"

namespace qv::clustering::color_clusters {

// One rung of the area ladder.
struct Area {
    size_t area = 0;
    size_t count = 0;
};

// One merge candidate of stage 2.
struct NeighbourInfo {
    ClusterIndex index = 0;
    int32_t diff = 0;
};

// The builder's configuration with its four rules bound to the runner's values.
struct BuilderConfig {
    int32_t is_same_color_a = 0;
    uint32_t same_color_tolerance = 1;
    size_t min_layer_area = 0;
    size_t max_layer_area = SIZE_MAX;
    int32_t layer_diff_threshold = 0;
    size_t max_hole_neighbours = 1;
    uint32_t hierarchy_limit = UINT32_MAX;
    uint32_t pixels_per_tick = 25600;
    Color key_color{};
    bool connect_diagonal = false;
    bool skip_key_pixels = true;

    // Inline: the region growing asks it several times per pixel.
    bool same(const Color& a, const Color& b) const {
        const int s = is_same_color_a & 7;
        const auto close = [&](uint8_t p, uint8_t q) {
            return uint32_t(std::abs(int32_t(p >> s) - int32_t(q >> s))) <= same_color_tolerance;
        };
        return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
    }
    int32_t diff(const Color& a, const Color& b) const;
    // The keep rule for a region of `area` pixels; `perimeter()` is asked last, as it
    // is the costly part.
    template <typename Perimeter>
    bool keep(size_t area, int32_t diff, Perimeter&& perimeter) const {
        if (!(min_layer_area < area && area < max_layer_area) || !(diff > layer_diff_threshold))
            return false;
        return min_layer_area == 0 || area > perimeter();
    }
    bool hole(size_t candidates) const;
};

// The clustering in slices: call tick() until it returns true, reporting progress()
// and checking for cancellation in between, then take the result with finish().
class BuilderImpl {
  public:
    BuilderImpl(BuilderConfig config, ColorImage image);

    // One slice of work; true once the clustering is finished.
    bool tick();
    // 0..50 while building regions, 50..100 while merging, 100 when finished.
    uint32_t progress() const;
    // Hands out the result; the builder is spent afterwards.
    Clusters finish();

    uint32_t stage() const { return stage_; }
    // How many region indices have been handed out, and the area of each so far.
    size_t region_count() const { return regions_.size(); }
    size_t area(ClusterIndex j) const { return regions_[j].num_pixels; }
    const std::vector<Area>& areas() const { return areas_; }

  private:
    // What the merging records about kept layers, for the few regions it concerns.
    struct LayerLinks {
        std::vector<uint32_t> holes;  // pixel indices of children recorded as holes
        uint32_t num_holes = 0;
        uint32_t num_children = 0;
        ClusterIndex parent = 0;  // of a kept layer
        // Pixels of kept child layers, which the layer's own (residue) colour leaves out.
        std::array<uint64_t, 4> kept_sum{};
        uint32_t kept_num = 0;
    };

    // Stage 1, a slice of pixels at a time: each pixel joins the region of a like neighbour
    // above or to the left, or opens one, so regions grow in one pass over the picture.
    void label_pixels();
    // Between the stages: regions listed by area, the smallest merge first.
    void prepare_merging();
    // With merging switched off: the regions as labelled, smallest first.
    void output_unmerged_regions();
    // Stage 2, a few area rungs at a time: each region of the smallest area left merges into
    // its closest neighbour in colour or is kept as a layer, building the hierarchy.
    void merge_regions();
    void find_neighbours(ClusterIndex j);
    void handle_rung_cluster(ClusterIndex j);
    void end_merging();
    void merge_cluster_into(ClusterIndex from, ClusterIndex to);
    ClusterIndex open_cluster(uint64_t k);
    void add_pixel(ClusterIndex j, uint32_t k, const Color& color);
    // Calls visit(index) for each pixel of region j, in joining order.
    template <typename Visit>
    void for_each_pixel(ClusterIndex j, Visit&& visit) const {
        for_each_pixel(regions_[j], visit);
    }
    template <typename Visit>
    void for_each_pixel(const RegionTally& region, Visit&& visit) const {
        uint32_t n = region.num_pixels;
        for (uint32_t k = region.first_pixel; n != 0; k = next_pixel_[k]) {
            visit(k);
            if (--n == 0)
                break;  // the last pixel's link is not set
        }
    }
    // The rectangle of the pixels that `for_each(visit)` visits. Worked out when needed:
    // keeping it up to date at every pixel and merge would cost more than the few
    // regions whose rectangle is ever asked for.
    template <typename ForEach>
    BoundingRect rect_of(ForEach&& for_each) const {
        BoundingRect rect;
        for_each([&](uint32_t k) { rect.add_x_y(int32_t(k % width_), int32_t(k / width_)); });
        return rect;
    }
    size_t perimeter(ClusterIndex j) const;
    LayerLinks& links_of(ClusterIndex j);
    Cluster record_of(ClusterIndex j, const RegionTally& region);
    size_t find_rung(size_t area) const;
    void add_to_ladder(size_t area);
    Color pixel_color(size_t k) const {
        return Color(pixels_[4 * k], pixels_[4 * k + 1], pixels_[4 * k + 2], pixels_[4 * k + 3]);
    }
    bool is_key(const Color& c) const { return !config_.key_color.is_zero() && c == config_.key_color; }
    size_t count_region_starts(uint64_t from) const;

    BuilderConfig config_;
    std::vector<uint8_t> pixels_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<RegionTally> regions_;
    std::vector<ClusterIndex> labels_;
    // The pixels of each region as a list through `next_pixel_` while building:
    // merging joins two lists without copying, and a kept layer's pixels remain one
    // stretch of its parent's list (lists only ever join end to end).
    // Not zeroed: every link is written before it is read.
    std::unique_ptr<uint32_t[]> next_pixel_;
    // Regions with an entry in `links_`, so that the common merge without kept layers
    // looks nothing up.
    std::vector<bool> has_links_;
    std::map<ClusterIndex, LayerLinks> links_;
    std::vector<Area> areas_;
    std::vector<ClusterIndex> output_;
    uint32_t stage_ = 1;
    uint64_t iteration_ = 0;
    ClusterIndex next_slot_ = 1;
    // Clusters that have reached each area during stage 2 (some may have moved on):
    // a rung visits its candidates in index order without scanning every cluster.
    std::map<size_t, std::vector<ClusterIndex>> reached_area_;
    // Stage 2's neighbours of every region once the small ones have merged (see
    // find_neighbours), and the mean colour of each: the merging compares a region with
    // each neighbour, and a compact copy of the colours stays in cache.
    Adjacency adjacency_;
    bool adjacency_ready_ = false;
    std::vector<Color> mean_;
    // Buffers of handle_rung_cluster, kept to spare an allocation per handled region.
    std::vector<ClusterIndex> neighbours_;
    std::vector<NeighbourInfo> candidates_;
};

}  // namespace qv::clustering::color_clusters
