#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "clustering/color_clusters/adjacency.h"
#include "clustering/color_clusters/container.h"
#include "test_support.h"

namespace qv::clustering::color_clusters {
namespace {

// The regions touching `region` as a scan of its pixels' neighbours finds them.
std::vector<ClusterIndex> scanned(const std::vector<ClusterIndex>& labels, uint32_t width, ClusterIndex region) {
    Cluster cluster;
    for (uint32_t i = 0; i < labels.size(); ++i) {
        if (labels[i] == region)
            cluster.indices.push_back(i);
    }
    const ClustersView view{{}, {}, labels, {}, width, uint32_t(labels.size() / width)};
    std::vector<ClusterIndex> found;
    cluster.neighbours(view, found);
    return found;
}

TEST(ColorClusterAdjacency, FollowsEveryMergeAsAScanOfTheGridWould) {
    struct Case {
        uint32_t width, height, block;
        uint32_t key_every;  // every n-th pixel is a key pixel (label 0); 0: none
        bool zero_is_region;  // the key pixels form region 0, which merges like the others
    };
    for (const Case& c : {Case{1, 9, 1, 0, false}, Case{9, 1, 2, 0, false}, Case{23, 17, 3, 0, false},
                         Case{31, 12, 2, 7, false}, Case{31, 12, 2, 7, true}, Case{2, 1, 1, 2, true},
                         Case{5, 4, 1, 3, true}}) {
        // Blocks of labels, shuffled so that regions are ragged and some are split.
        uint32_t state = 99991;
        const auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };
        const ClusterIndex regions = 40;
        std::vector<ClusterIndex> labels(size_t(c.width) * c.height);
        for (uint32_t i = 0; i < labels.size(); ++i) {
            const uint32_t x = i % c.width / c.block, y = i / c.width / c.block;
            labels[i] = 1 + (x * 7 + y * 13 + (next() % 3 == 0 ? next() % 5 : 0)) % (regions - 1);
            if (c.key_every && (i + 1) % c.key_every == 0)
                labels[i] = 0;
        }
        Adjacency adjacency;
        adjacency.build(labels, c.width, c.height, regions, c.zero_is_region);
        std::vector<ClusterIndex> live;
        for (ClusterIndex r = c.zero_is_region ? 0 : 1; r < regions; ++r) {
            if (std::count(labels.begin(), labels.end(), r) != 0)
                live.push_back(r);
        }
        std::vector<ClusterIndex> found;
        size_t merges = 0;
        while (live.size() > 1) {
            for (const ClusterIndex r : live) {
                adjacency.touching(r, found);
                ASSERT_EQ(found, scanned(labels, c.width, r)) << c.width << "x" << c.height << " region " << r;
            }
            // Merge a region into its first neighbour, or into any other when it has none;
            // region 0 merges (early, while most regions have already read their
            // neighbours) but is never merged into.
            const bool zero_now = c.zero_is_region && ++merges == 3;
            const ClusterIndex from = zero_now ? 0 : live[next() % live.size()];
            adjacency.touching(from, found);
            ClusterIndex to = found.empty() ? 0 : found[0];
            for (size_t i = 0; to == 0 && i < live.size(); ++i) {
                if (live[i] != from)
                    to = live[i];
            }
            if (to == 0)
                break;  // only region 0 and `from` are left
            adjacency.merge(from, to);
            std::replace(labels.begin(), labels.end(), from, to);
            live.erase(std::find(live.begin(), live.end(), from));
        }
    }
}

TEST(ColorClusterAdjacency, OnlyRegionsOnTheGridHaveLists) {
    // 3 x 2: region 2 merged away before the lists were built, and 0 marks a key pixel.
    const std::vector<ClusterIndex> labels = {1, 1, 3, 0, 3, 3};
    Adjacency adjacency;
    adjacency.build(labels, 3, 2, 4, false);
    std::vector<ClusterIndex> found;
    adjacency.touching(3, found);
    EXPECT_EQ(found, (std::vector<ClusterIndex>{1}));
    EXPECT_STOPS_WITH(adjacency.touching(2, found), "the adjacency has no list for a region without pixels");
    EXPECT_STOPS_WITH(adjacency.touching(0, found), "the adjacency has no list for a region without pixels");
    adjacency.merge(1, 3);
    adjacency.touching(3, found);
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace qv::clustering::color_clusters
