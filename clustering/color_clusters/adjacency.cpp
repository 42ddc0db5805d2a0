#include "clustering/color_clusters/adjacency.h"

#include <algorithm>

#include "clustering/failure.h"

namespace qv::clustering::color_clusters {

void Adjacency::build(std::span<const ClusterIndex> labels, uint32_t width, uint32_t height, size_t regions,
                      bool zero_is_region) {
    // Only the regions the grid shows get a list, under numbers of their own in index
    // order, so that the lists cost nothing for the many that have already merged away.
    std::vector<uint32_t> number(regions, kNone);
    for (const ClusterIndex label : labels) number[label] = 0;
    number[0] = zero_is_region ? 0 : kNone;
    zero_is_region_ = zero_is_region;
    original_.clear();
    for (size_t r = 0; r < regions; ++r) {
        if (number[r] != kNone) {
            number[r] = uint32_t(original_.size());
            original_.push_back(ClusterIndex(r));
        }
    }
    const size_t count = original_.size();
    // Two passes over the grid, counting and then filling, so every region's list is one
    // exact slice of a single array. A run of pixels along one edge repeats the same pair;
    // `last` drops those repeats, the sort below the rest. It borrows the storage of the
    // merge links, which are set up only afterwards.
    std::vector<uint32_t>& last = merged_into_;
    const auto for_each_pair = [&](auto&& note) {
        last.assign(count, kNone);
        const auto pair = [&](uint32_t a, ClusterIndex label) {
            if (label == 0 && !zero_is_region)
                return;
            const uint32_t b = number[label];
            if (last[a] != b) {
                last[a] = b;
                note(a, b);
                note(b, a);
            }
        };
        const uint64_t total = labels.size();
        uint64_t k = 0;
        for (uint32_t y = 0; k < total; ++y) {
            for (uint32_t x = 0; x < width && k < total; ++x, ++k) {
                const ClusterIndex own = labels[k];
                if (own == 0 && !zero_is_region)
                    continue;
                // Most pixels lie inside their region: look up numbers only at its edge.
                const bool right = x + 1 < width && k + 1 < total && labels[k + 1] != own;
                const bool down = y + 1 < height && k + width < total && labels[k + width] != own;
                if (!right && !down)
                    continue;
                const uint32_t a = number[own];
                if (right)
                    pair(a, labels[k + 1]);
                if (down)
                    pair(a, labels[k + width]);
            }
        }
    };
    segments_.assign(count, Segment{});
    for_each_pair([this](uint32_t a, uint32_t) { ++segments_[a].count; });
    uint64_t offset = 0;
    for (Segment& s : segments_) {
        s.begin = uint32_t(offset);
        offset += s.count;
        s.count = 0;
    }
    entries_.assign(offset, 0);
    for_each_pair([this](uint32_t a, uint32_t b) {
        Segment& s = segments_[a];
        entries_[s.begin + s.count++] = b;
    });
    for (Segment& s : segments_) {
        const auto from = entries_.begin() + s.begin;
        std::sort(from, from + s.count);
        s.count = uint32_t(std::unique(from, from + s.count) - from);
    }
    merged_into_.assign(count, kNone);
}

uint32_t Adjacency::number_of(ClusterIndex region) const {
    const auto it = std::lower_bound(original_.begin(), original_.end(), region);
    if (it == original_.end() || *it != region)
        fail("the adjacency has no list for a region without pixels");
    return uint32_t(it - original_.begin());
}

uint32_t Adjacency::current(uint32_t region) {
    // Halving the paths keeps long chains of merges cheap to follow.
    while (merged_into_[region] != kNone) {
        const uint32_t next = merged_into_[region];
        if (merged_into_[next] != kNone)
            merged_into_[region] = merged_into_[next];
        region = next;
    }
    return region;
}

void Adjacency::touching(ClusterIndex region, std::vector<ClusterIndex>& found) {
    const uint32_t own = number_of(region);
    found.clear();
    bool touches_zero = false;
    for (uint32_t s = own; s != kNone; s = segments_[s].next) {
        const Segment segment = segments_[s];
        for (uint32_t i = 0; i < segment.count; ++i) {
            const uint32_t now = current(entries_[segment.begin + i]);
            // Pixels still in region 0 belong to no region as a neighbour (yet).
            if (now == 0 && zero_is_region_)
                touches_zero = true;
            else if (now != own)
                found.push_back(now);
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // The compact list replaces the chain in the chain's own slots (it is never longer
    // than what it was read from), so the array never grows while merging. Region 0
    // stays on it: once that region merges, its pixels are neighbours.
    if (touches_zero)
        found.push_back(0);
    uint32_t s = own;
    size_t written = 0;
    while (true) {
        Segment& segment = segments_[s];
        const size_t fits = std::min<size_t>(segment.count, found.size() - written);
        std::copy_n(found.begin() + written, fits, entries_.begin() + segment.begin);
        segment.count = uint32_t(fits);
        written += fits;
        if (written == found.size() || segment.next == kNone) {
            segment.next = kNone;
            break;
        }
        s = segment.next;
    }
    if (touches_zero)
        found.pop_back();
    // Own numbers ascend with the indices, so the list stays in order.
    for (ClusterIndex& n : found) n = original_[n];
}

void Adjacency::merge(ClusterIndex from, ClusterIndex to) {
    const uint32_t a = number_of(from), b = number_of(to);
    merged_into_[a] = b;
    // `to` keeps its own segment first; `from`'s chain follows it.
    uint32_t tail = a;
    while (segments_[tail].next != kNone) tail = segments_[tail].next;
    segments_[tail].next = segments_[b].next;
    segments_[b].next = a;
}

void Adjacency::clear() {
    // Assigning {} would keep the capacity.
    *this = Adjacency();
}

}  // namespace qv::clustering::color_clusters
