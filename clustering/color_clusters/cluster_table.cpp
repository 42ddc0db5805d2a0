/*
 * Keeps records only for regions that still hold pixels, in two parallel vectors sorted by index,
 * so a lookup is a binary search. add preserves the sort by failing on indices out of range or not
 * above the last one added.
 */
#include "clustering/color_clusters/cluster_table.h"

#include <algorithm>
#include <utility>

#include "clustering/failure.h"

namespace qv::clustering::color_clusters {

void ClusterTable::add(ClusterIndex index, Cluster record) {
    if (index >= slots_)
        fail_index("cluster", index, slots_);
    if (!indices_.empty() && indices_.back() >= index)
        fail("cluster records must be added in ascending index order");
    indices_.push_back(index);
    records_.push_back(std::move(record));
}

const Cluster& ClusterTable::operator[](ClusterIndex index) const {
    static const Cluster kEmpty;
    if (index >= slots_)
        fail_index("cluster", index, slots_);
    const auto it = std::lower_bound(indices_.begin(), indices_.end(), index);
    if (it == indices_.end() || *it != index)
        return kEmpty;
    return records_[size_t(it - indices_.begin())];
}

}  // namespace qv::clustering::color_clusters
