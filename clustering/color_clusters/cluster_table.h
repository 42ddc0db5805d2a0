#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "clustering/color_clusters/cluster.h"

namespace qv::clustering::color_clusters {

// The regions of a clustering result that still hold pixels, looked up by their index.
// A region that merged into another leaves no record: a noisy picture opens hundreds of
// regions for each one that survives, and a record for each would outweigh the image.
class ClusterTable {
  public:
    ClusterTable() = default;
    // A table for the indices 0..slots-1, all without pixels so far.
    explicit ClusterTable(size_t slots) : slots_(slots) {}

    // Records are added in ascending index order.
    void add(ClusterIndex index, Cluster record);
    // The record of region `index`; an empty one for a region without pixels.
    const Cluster& operator[](ClusterIndex index) const;
    // How many indices the clustering handed out (records or not).
    size_t size() const { return slots_; }

    // The regions with records, ascending, and their records in the same order.
    std::span<const ClusterIndex> indices() const { return indices_; }
    std::span<const Cluster> records() const { return records_; }
    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }

  private:
    size_t slots_ = 0;
    std::vector<ClusterIndex> indices_;
    std::vector<Cluster> records_;
};

}  // namespace qv::clustering::color_clusters
