#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "clustering/color_clusters/cluster.h"

namespace qv::clustering::color_clusters {

// Which regions share an edge, kept up to date while regions merge, so the merging
// never rescans a region's pixels to find its neighbours. A region's list is a chain
// of segments in one flat array: merging links two chains, and reading a region's
// neighbours rewrites its chain in place as the short list it stands for.
class Adjacency {
  public:
    // From the label grid (4-connected, row-major) of `regions` indices. Label 0 is
    // nobody's neighbour; with `zero_is_region` (key pixels gathered in region 0) region 0
    // has neighbours itself, and once it has merged, its pixels are its target's. Only the
    // regions the grid shows (and region 0 with `zero_is_region`) have lists: the others
    // must not be asked for.
    void build(std::span<const ClusterIndex> labels, uint32_t width, uint32_t height, size_t regions,
               bool zero_is_region);
    // The regions now touching `region`, ascending, each once, into `found` (emptied
    // first): the labels a scan of the region's pixels and their neighbours would see.
    void touching(ClusterIndex region, std::vector<ClusterIndex>& found);
    // Every pixel of `from` now belongs to `to`.
    void merge(ClusterIndex from, ClusterIndex to);
    // Gives the memory back.
    void clear();

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Segment {
        uint32_t begin = 0;
        uint32_t count = 0;
        uint32_t next = kNone;
    };
    // The lists' own number of a region (its rank among the regions with a list).
    uint32_t number_of(ClusterIndex region) const;
    // The region, by own number, now holding the pixels of `region`.
    uint32_t current(uint32_t region);

    // Entries, segments and merge links use the own numbers.
    std::vector<uint32_t> entries_;
    std::vector<Segment> segments_;  // segment r starts the chain of region r
    std::vector<uint32_t> merged_into_;  // kNone while the region holds its own pixels
    std::vector<ClusterIndex> original_;  // the index of each own number, ascending
    bool zero_is_region_ = false;
};

}  // namespace qv::clustering::color_clusters
