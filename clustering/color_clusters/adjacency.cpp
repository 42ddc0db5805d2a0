#include "clustering/color_clusters/adjacency.h"

#include <algorithm>

namespace qv::clustering::color_clusters {

void Adjacency::build(std::span<const ClusterIndex> labels, uint32_t width, uint32_t height, size_t regions,
                      bool zero_is_region) {
    // Two passes over the grid, counting and then filling, so every region's list is one
    // exact slice of a single array. A run of pixels along one edge repeats the same pair;
    // `last` drops those repeats, the sort below the rest. It borrows the storage of the
    // merge links, which are set up only afterwards.
    std::vector<ClusterIndex>& last = merged_into_;
    const auto for_each_pair = [&](auto&& note) {
        last.assign(regions, kNone);
        const auto pair = [&](ClusterIndex a, ClusterIndex b) {
            if ((b != 0 || zero_is_region) && b != a && last[a] != b) {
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
                if (x + 1 < width && k + 1 < total)
                    pair(own, labels[k + 1]);
                if (y + 1 < height && k + width < total)
                    pair(own, labels[k + width]);
            }
        }
    };
    segments_.assign(regions, Segment{});
    for_each_pair([this](ClusterIndex a, ClusterIndex) { ++segments_[a].count; });
    uint64_t offset = 0;
    for (Segment& s : segments_) {
        s.begin = uint32_t(offset);
        offset += s.count;
        s.count = 0;
    }
    entries_.assign(offset, 0);
    for_each_pair([this](ClusterIndex a, ClusterIndex b) {
        Segment& s = segments_[a];
        entries_[s.begin + s.count++] = b;
    });
    for (Segment& s : segments_) {
        const auto from = entries_.begin() + s.begin;
        std::sort(from, from + s.count);
        s.count = uint32_t(std::unique(from, from + s.count) - from);
    }
    merged_into_.assign(regions, 0);
}

ClusterIndex Adjacency::current(ClusterIndex region) {
    // Halving the paths keeps long chains of merges cheap to follow.
    while (merged_into_[region] != 0) {
        const ClusterIndex next = merged_into_[region];
        if (merged_into_[next] != 0)
            merged_into_[region] = merged_into_[next];
        region = next;
    }
    return region;
}

void Adjacency::touching(ClusterIndex region, std::vector<ClusterIndex>& found) {
    found.clear();
    bool touches_zero = false;
    for (uint32_t s = region; s != kNone; s = segments_[s].next) {
        const Segment segment = segments_[s];
        for (uint32_t i = 0; i < segment.count; ++i) {
            const ClusterIndex now = current(entries_[segment.begin + i]);
            // Pixels still in region 0 belong to no region as a neighbour (yet).
            if (now == 0)
                touches_zero = true;
            else if (now != region)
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
    uint32_t s = region;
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
}

void Adjacency::merge(ClusterIndex from, ClusterIndex to) {
    merged_into_[from] = to;
    // `to` keeps its own segment first; `from`'s chain follows it.
    uint32_t tail = from;
    while (segments_[tail].next != kNone) tail = segments_[tail].next;
    segments_[tail].next = segments_[to].next;
    segments_[to].next = from;
}

void Adjacency::clear() {
    entries_ = {};
    segments_ = {};
    merged_into_ = {};
}

}  // namespace qv::clustering::color_clusters
