/*
 * Exercises colour clustering end to end. A Runner is configured through its fields and given an
 * image with init. run() returns the finished Clusters at once, while start() yields a builder
 * that is ticked until tick() returns true and then finished. Clusters holds a label per pixel (0
 * meaning no region), a ClusterTable of records by region index and the output layer order; its
 * view paints layers back and renders masks and paths. The same-colour rule, RegionTally's wide
 * sums and ClusterTable lookups are tested alone, and whole results of noisy pictures are pinned
 * by a hash.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "clustering/color_clusters/builder.h"
#include "clustering/color_clusters/region_tally.h"
#include "clustering/color_clusters/runner.h"
#include "test_support.h"

namespace qv::clustering::color_clusters {
namespace {

// The two colours' channel gaps are 190, 30 and 20, summing to the color_diff of 240 checked in
// RulesAndMeans.
constexpr Color kField{10, 20, 30, 255};
constexpr Color kSquare{200, 50, 50, 255};

ColorImage fill(size_t w, size_t h, Color c) {
    ColorImage image = ColorImage::new_w_h(w, h);
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) image.set_pixel(x, y, c);
    }
    return image;
}

// An 8 x 8 field with a 3 x 3 square at x, y = 2..4.
ColorImage worked_example_image() {
    ColorImage image = fill(8, 8, kField);
    for (size_t y = 2; y <= 4; ++y) {
        for (size_t x = 2; x <= 4; ++x) image.set_pixel(x, y, kSquare);
    }
    return image;
}

// Shift 0 with tolerance 1 keeps the field and square colours apart, and the layer area bounds
// span 0 to the whole 64-pixel image, so only the threshold varies between tests.
Runner worked_example_runner(int32_t layer_diff_threshold) {
    Runner runner;
    runner.init(worked_example_image());
    runner.is_same_color_a = 0;
    runner.same_color_tolerance = 1;
    runner.min_layer_area = 0;
    runner.max_layer_area = 64;
    runner.layer_diff_threshold = layer_diff_threshold;
    runner.max_hole_neighbours = 1;
    return runner;
}

TEST(ColorClusters, WorkedExampleKeepsTheSquareAsALayer) {
    Runner runner = worked_example_runner(16);
    auto builder = runner.start();
    EXPECT_FALSE(builder->tick());  // stage 1 ends within the first tick
    EXPECT_EQ(builder->stage(), 2u);
    std::vector<size_t> areas;
    for (size_t j = 0; j < builder->region_count(); ++j) {
        if (builder->area(ClusterIndex(j)) != 0)
            areas.push_back(builder->area(ClusterIndex(j)));
    }
    // After stage 1 the 64 pixels lie in four non-empty regions of 1, 54, 1 and 8 pixels, listed
    // in region index order.
    EXPECT_EQ(areas, (std::vector<size_t>{1, 54, 1, 8}));
    // Ticks until tick() returns true; finish() then collects the result.
    while (!builder->tick()) {
    }
    const Clusters result = builder->finish();

    // Threshold 16 is far below the colours' difference of 240, so the square survives as a layer,
    // listed before the field that is its parent.
    ASSERT_EQ(result.output.size(), 2u);
    const Cluster& square = result.clusters[result.output[0]];
    const Cluster& field = result.clusters[result.output[1]];
    EXPECT_EQ(square.area(), 9u);
    EXPECT_EQ(square.residue_color(), kSquare);
    EXPECT_EQ(square.parent, result.output[1]);
    EXPECT_EQ(field.area(), 64u);
    EXPECT_EQ(field.residue_color(), kField);
    // holes has one entry per square pixel, 9 in all, while num_holes counts the single hole
    // region.
    EXPECT_EQ(field.holes.size(), 9u);
    EXPECT_EQ(field.num_holes, 1u);
    EXPECT_EQ(field.num_children, 1u);
    EXPECT_EQ(square.rect, (BoundingRect{2, 2, 5, 5}));

    // Without the hole flag, the field's image fills the hole to 64 pixels; with it, the 9 square
    // pixels are left out, giving 55.
    EXPECT_EQ(field.to_image_with_hole(result.width, false).area(), 64u);
    EXPECT_EQ(field.to_image_with_hole(result.width, true).area(), 55u);
    // 28 is the 8 × 8 border (4·8 − 4), and 12 is the field pixels sharing an edge with the
    // square, three per side.
    EXPECT_EQ(field.perimeter(result.view()), 28u + 12u);  // border plus the hole's edge neighbours
    EXPECT_EQ(square.to_image_with_hole(result.width, false).area(), 9u);
}

TEST(ColorClusters, WorkedExampleMergesTheSquareAboveTheThreshold) {
    // 240 equals the colours' difference and already merges the square, as does any larger
    // threshold.
    for (const int32_t threshold : {240, 1000}) {
        const Clusters result = worked_example_runner(threshold).run();
        ASSERT_EQ(result.output.size(), 1u);
        const Cluster& field = result.clusters[result.output[0]];
        EXPECT_EQ(field.area(), 64u);
        // The merged residue colour is the truncated mean over 55 field and 9 square pixels: red
        // (55·10 + 9·200)/64 = 2350/64 → 36, green 1550/64 → 24, blue 2100/64 → 32.
        EXPECT_EQ(field.residue_color(), Color(36, 24, 32, 255));
        EXPECT_TRUE(field.holes.empty());
    }
}

TEST(ColorClusters, UniformImagesEndAsOneRegion) {
    struct Case {
        size_t w, h;
    };
    for (const auto& c : {Case{2, 2}, Case{5, 4}, Case{7, 1}}) {
        Runner runner;
        runner.init(fill(c.w, c.h, {1, 2, 3, 255}));
        const Clusters result = runner.run();
        ASSERT_EQ(result.output.size(), 1u) << c.w << "x" << c.h;
        EXPECT_EQ(result.clusters[result.output[0]].area(), c.w * c.h);
        // In a single row the pixels start their own regions and all merge into the second one.
        if (c.h == 1) {
            EXPECT_EQ(result.output[0], 2u);
        }
    }
}

TEST(ColorClusters, NoMergingOrdersRegionsByAreaThenIndex) {
    Runner runner = worked_example_runner(16);
    runner.hierarchy_limit = 0;
    const Clusters result = runner.run();
    std::vector<size_t> areas;
    for (const ClusterIndex j : result.output) areas.push_back(result.clusters[j].area());
    // With merging off, the output is sorted by area, with ties broken by region index: the
    // stage-1 areas 1, 54, 1, 8 come out as 1, 1, 8, 54.
    EXPECT_EQ(areas, (std::vector<size_t>{1, 1, 8, 54}));
    EXPECT_LT(result.output[0], result.output[1]);
}

TEST(ColorClusters, LimitedHierarchyOutputsLargeRegionsUnmerged) {
    Runner runner = worked_example_runner(16);
    runner.hierarchy_limit = 8;
    const Clusters result = runner.run();
    ASSERT_EQ(result.output.size(), 2u);
    const Cluster& square = result.clusters[result.output[0]];
    const Cluster& field = result.clusters[result.output[1]];
    EXPECT_EQ(square.area(), 9u);
    EXPECT_EQ(field.area(), 55u);  // the square stays a region of its own
    // The square is not recorded as a hole of the field, which keeps only its own 55 pixels and
    // its own colour.
    EXPECT_TRUE(field.holes.empty());
    EXPECT_EQ(field.residue_color(), kField);
}

TEST(ColorClusters, DiagonalConnection) {
    // A backslash line of one colour: only corner contact links its pixels.
    ColorImage image = fill(6, 6, {255, 255, 255, 255});
    // Black pixels at (k, k) on white: each touches the next only at a corner.
    for (size_t k = 0; k < 6; ++k) image.set_pixel(k, k, {0, 0, 0, 255});
    for (const bool diagonal : {false, true}) {
        Runner runner;
        runner.init(image);
        runner.connect_diagonal = diagonal;
        runner.hierarchy_limit = 0;
        const Clusters result = runner.run();
        size_t line_regions = 0;
        for (const ClusterIndex j : result.output) {
            line_regions += result.clusters[j].color() == Color(0, 0, 0, 255);
        }
        // Each line pixel joins its upper-left neighbour's region only through the corner rule.
        EXPECT_EQ(line_regions, diagonal ? 1u : 6u);
    }
}

// A diagonal join reads the upper-left label before the left region merges away; when
// that region held the newest slot, the pixel lands in the emptied region, and a new region
// opened in that slot must not replace it.
TEST(ColorClusters, DiagonalJoinIntoAnEmptiedSlotKeepsThePixel) {
    const int grey[3][5] = {{12, 13, 12, 13, 12}, {11, 13, 11, 13, 12}, {10, 11, 12, 10, 11}};
    ColorImage image = ColorImage::new_w_h(5, 3);
    for (size_t y = 0; y < 3; ++y) {
        for (size_t x = 0; x < 5; ++x) {
            const uint8_t v = uint8_t(grey[y][x]);
            image.set_pixel(x, y, {v, v, v, 255});
        }
    }
    // Checks both the regions as built (limit 0) and the result after unlimited merging.
    for (const uint32_t limit : {0u, UINT32_MAX}) {
        Runner runner;
        runner.init(image);
        runner.connect_diagonal = true;
        runner.hierarchy_limit = limit;
        const Clusters result = runner.run();
        // Every pixel must appear in the indices of the region its label names.
        for (uint32_t i = 0; i < result.labels.size(); ++i) {
            const Cluster& region = result.clusters[result.labels[i]];
            EXPECT_NE(std::find(region.indices.begin(), region.indices.end(), i), region.indices.end())
                << "pixel " << i << " is missing from region " << result.labels[i] << " (limit " << limit << ")";
        }
        // Painting the layers back covers every pixel.
        const ColorImage painted = result.view().to_color_image();
        // Byte 4·i + 3 is pixel i's alpha, 255 in every source pixel, so each pixel must have been
        // painted by some layer.
        for (size_t i = 0; i < 15; ++i) EXPECT_EQ(painted.pixels[4 * i + 3], 255) << "pixel " << i;
    }
}

TEST(ColorClusters, SkippedKeyPixelsBelongToNoRegion) {
    const Color key{0, 255, 0, 1};
    // 32 key pixels surround a 2 × 2 grey island at 2..3.
    ColorImage image = fill(6, 6, key);
    for (size_t y = 2; y <= 3; ++y) {
        for (size_t x = 2; x <= 3; ++x) image.set_pixel(x, y, {90, 90, 90, 255});
    }
    Runner runner;
    runner.init(image);
    runner.key_color = key;
    runner.min_layer_area = 100;  // the island could never be kept by the keep rule
    const Clusters result = runner.run();
    size_t clustered = 0;
    for (const auto& c : result.clusters) clustered += c.area();
    // Only the island's 4 pixels are in any record; the key pixels stay out.
    EXPECT_EQ(clustered, 4u);
    ASSERT_EQ(result.output.size(), 1u);  // no candidate left: output whatever its area
    EXPECT_EQ(result.clusters[result.output[0]].residue_color(), Color(90, 90, 90, 255));
    // Pixel 0 is a key pixel and so keeps label 0.
    EXPECT_EQ(result.labels[0], 0u);
}

// Key pixels are label 0, "no region", and label 0 joins nothing: a pixel that the colour
// rule would call the same as the key still starts a region of its own beside them,
// whether the key pixels are skipped or gathered.
TEST(ColorClusters, NearKeyPixelNextToKeyPixelsStartsItsOwnRegion) {
    const Color key{0, 255, 0, 1};
    const Color near_key{1, 255, 0, 1};
    for (const bool skip : {true, false}) {
        ColorImage image = fill(3, 3, key);
        image.set_pixel(1, 1, near_key);
        Runner runner;
        runner.init(image);
        runner.key_color = key;
        runner.skip_key_pixels = skip;
        runner.hierarchy_limit = 0;  // the regions as built, before any merging
        const Clusters result = runner.run();
        // The middle pixel's index is y·width + x, which is 4.
        const size_t centre = 1 * 3 + 1;
        ASSERT_NE(result.labels[centre], 0u) << "skip " << skip;
        EXPECT_EQ(result.clusters[result.labels[centre]].area(), 1u) << "skip " << skip;
        for (size_t k = 0; k < 9; ++k) {
            if (k != centre) EXPECT_EQ(result.labels[k], 0u) << "pixel " << k << " skip " << skip;
        }
    }
}

TEST(ColorClusters, SameColourRuleShiftAndItsLimit) {
    BuilderConfig config;
    config.is_same_color_a = 7;
    config.same_color_tolerance = 1;
    EXPECT_TRUE(config.same({0, 0, 0, 0}, {255, 255, 255, 255}));
    config.is_same_color_a = 0;
    // Tolerance 1 holds per channel: gaps of 1, 1 and 0 pass even though they sum to 2, while a
    // single gap of 2 fails.
    EXPECT_TRUE(config.same({10, 10, 10, 0}, {11, 9, 10, 200}));  // alpha is not compared
    EXPECT_FALSE(config.same({10, 10, 10, 0}, {12, 10, 10, 0}));
    config.is_same_color_a = -8;  // acts through its low three bits
    EXPECT_TRUE(config.same({10, 10, 10, 0}, {12, 10, 10, 0}) == config.same({10, 0, 0, 0}, {12, 0, 0, 0}));

    Runner runner;
    runner.is_same_color_a = 8;
    // builder() and run() both report the shift check first, although no image was given; with a
    // valid shift, start() still needs init.
    EXPECT_STOPS_WITH(runner.builder(), "assertion failed: is_same_color_a < 8");
    EXPECT_STOPS_WITH(runner.run(), "assertion failed: is_same_color_a < 8");
    runner.is_same_color_a = 0;
    EXPECT_STOPS_WITH(runner.start(), "Builder::from(image) must be called before run()/start()");
}

TEST(ColorClusters, ProgressRunsFromZeroToHundred) {
    Runner runner;
    runner.init(fill(10, 10, {5, 5, 5, 255}));
    auto builder = runner.start();
    EXPECT_EQ(builder->progress(), 0u);
    builder->tick();
    // With the default slice, the first tick completes stage 1, which covers the first half of the
    // scale.
    EXPECT_GE(builder->progress(), 50u);
    while (!builder->tick()) {
    }
    EXPECT_EQ(builder->progress(), 100u);

    Runner sliced;
    sliced.init(fill(10, 10, {5, 5, 5, 255}));
    // A tick handles 30 of the 100 pixels, and stage 1 spans progress 0..50.
    sliced.pixels_per_tick = 30;
    auto slow = sliced.start();
    slow->tick();
    EXPECT_EQ(slow->progress(), 15u);  // 30 * 50 / 100
}

TEST(ColorClusters, RulesAndMeans) {
    EXPECT_EQ(color_diff({10, 20, 30, 0}, {200, 50, 50, 255}), 240);
    Cluster cluster;
    // Sums of more than 16.8 M bright pixels overflow 32 bits; the mean must stay exact.
    cluster.sum = {255ull * 20'000'000, 128ull * 20'000'000, 7ull * 20'000'000, 255ull * 20'000'000};
    cluster.num_pixels = 20'000'000;
    EXPECT_EQ(cluster.color(), Color(255, 128, 7, 255));
    // A record without pixels has no residue colour: its mean divides by zero, and the call stops.
    EXPECT_STOPS_WITH(Cluster{}.residue_color(), "attempt to divide by zero");
}

TEST(ColorClusters, RegionTallyCarriesSumsPastThirtyTwoBits) {
    const Color colour{255, 1, 128, 255};
    RegionTally tally;
    tally.add(colour);
    // Doubling 26 times gives 2^26 pixels: the bright channels' sums need 34 bits.
    for (int i = 0; i < 26; ++i) tally.add(RegionTally(tally));
    EXPECT_EQ(tally.num_pixels, 1u << 26);
    EXPECT_EQ(tally.sum(), (std::array<uint64_t, 4>{255ull << 26, 1ull << 26, 128ull << 26, 255ull << 26}));
    EXPECT_EQ(tally.mean(), colour);
    // One pixel more carries out of the low word on its own.
    RegionTally edge;
    // Red's low word starts 256 below 2^32. Adding 255 fills it to 0xFFFFFFFF, and the next 1 must
    // carry into the high part.
    edge.low = {0xFFFFFF00u, 0, 0, 0};
    edge.num_pixels = 1;
    edge.add(Color{255, 0, 0, 0});
    EXPECT_EQ(edge.sum()[0], 0xFFFFFF00ull + 255);
    edge.add(Color{1, 0, 0, 0});
    EXPECT_EQ(edge.sum()[0], 0x100000000ull);
}

TEST(ColorClusters, ClusterTableFindsRecordsByIndex) {
    // Ten index slots, with records stored only for indices added in ascending order; other slots
    // read as an empty Cluster.
    ClusterTable table(10);
    Cluster seven;
    seven.indices = {3, 4};
    Cluster two;
    two.indices = {1};
    table.add(2, two);
    table.add(7, seven);
    EXPECT_EQ(table.size(), 10u);
    EXPECT_EQ(table[7].indices, seven.indices);
    EXPECT_EQ(table[2].area(), 1u);
    EXPECT_EQ(table[5], Cluster{});  // a region without pixels
    // records() holds only the two added entries, not ten.
    EXPECT_EQ(table.records().size(), 2u);
    // Index 10 is one past the last slot and stops. Adding 7 again also stops, since it is not
    // above the last added index.
    EXPECT_STOPS_WITH(table[10], "cluster index out of bounds: the len is 10 but the index is 10");
    EXPECT_STOPS_WITH(table.add(7, Cluster{}), "cluster records must be added in ascending index order");
}

TEST(ColorClusterRendering, LayersPaintBackTheImage) {
    const Clusters result = worked_example_runner(16).run();
    const ClustersView view = result.view();
    // Painting the output layers in order reproduces the original 8 × 8 picture.
    EXPECT_EQ(view.to_color_image(), worked_example_image());

    const Cluster& square = result.clusters[result.output[0]];
    BinaryImage mask = BinaryImage::new_w_h(8, 8);
    square.render_to_binary_image(view, mask);
    EXPECT_EQ(mask.area(), 9u);
    EXPECT_TRUE(mask.get_pixel(2, 2) && mask.get_pixel(4, 4));

    ColorImage painted = ColorImage::new_w_h(8, 8);
    square.render_to_color_image_with_color(view, painted, {1, 2, 3, 4});
    EXPECT_EQ(painted.get_pixel(3, 3), Color(1, 2, 3, 4));
    EXPECT_EQ(painted.get_pixel(0, 0), Color(0, 0, 0, 0));
    // Rendering a record without pixels stops with a division by zero.
    EXPECT_STOPS_WITH(Cluster{}.render_to_color_image(view, painted), "attempt to divide by zero");

    const Cluster& field = result.clusters[result.output[1]];
    // to_image leaves out the square's pixels, so the field covers 55; to_shape carries that same
    // image.
    EXPECT_EQ(field.to_image(view).area(), 55u);
    EXPECT_EQ(field.to_shape(view).image, field.to_image(view));

    EXPECT_EQ(view.get_pixel(3, 3), kSquare);
    // Coordinates outside the 8 × 8 grid give no colour.
    EXPECT_FALSE(view.get_pixel(-1, 0));
    EXPECT_FALSE(view.get_pixel(8, 0));
    EXPECT_FALSE(view.get_pixel(0, 8));

    Clusters empty = result;
    empty.output.clear();
    const ColorImage blank = empty.view().to_color_image();
    // With no output layers nothing is painted and every byte stays 0; take_image still hands back
    // the source image.
    EXPECT_TRUE(std::all_of(blank.pixels.begin(), blank.pixels.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(std::move(empty).take_image(), worked_example_image());
}

TEST(ColorClusterRendering, CompoundPathCoversEveryPartWithItsHoles) {
    // Two separate squares of one colour, the right one with a hole of another colour.
    ColorImage image = fill(12, 6, {255, 255, 255, 255});
    for (size_t y = 1; y <= 4; ++y) {
        for (size_t x = 1; x <= 3; ++x) image.set_pixel(x, y, {0, 0, 0, 255});
        for (size_t x = 6; x <= 10; ++x) image.set_pixel(x, y, {0, 0, 0, 255});
    }
    image.set_pixel(8, 2, {255, 0, 0, 255});
    Runner runner;
    runner.init(image);
    // Merging is off, so each black square and the red pixel remain separate regions.
    runner.hierarchy_limit = 0;
    runner.connect_diagonal = false;
    const Clusters result = runner.run();
    // Paint both black regions into one cluster's view of the mask through a merged copy.
    Cluster black;
    for (const auto& c : result.clusters) {
        if (c.area() != 0 && c.color() == Color(0, 0, 0, 255)) {
            black.indices.insert(black.indices.end(), c.indices.begin(), c.indices.end());
            black.rect.merge(c.rect);
        }
    }
    const CompoundPath compound =
        black.to_compound_path(result.view(), false, PathSimplifyMode::None, 1.0, 4.0, 10, 0.8);
    // One outline per black square in scan order, then the red pixel at (8, 2) as the right
    // square's hole.
    ASSERT_EQ(compound.paths.size(), 3u);
    EXPECT_EQ(std::get<PathI32>(compound.paths[0]).path.front(), (PointI32{1, 1}));
    EXPECT_EQ(std::get<PathI32>(compound.paths[1]).path.front(), (PointI32{6, 1}));
    EXPECT_EQ(std::get<PathI32>(compound.paths[2]).path.front(), (PointI32{8, 2}));
}


// Noisy pictures merge over many rungs and keep many nested layers: the whole result
// (labels, every region record, the layer order) of a few of them is pinned, so that a
// faster merging cannot change a single decision unnoticed.
constexpr Color kSpeck{7, 7, 7, 0};

// Builds a noisy test picture: a red-dominant disc centred at (w/3, h/2), with radius squared
// below w·h/10, over a background whose red grows with x and green with y. Each channel is
// jittered by up to ±amplitude and clamped to 0..255. When asked, about one pixel in 53 becomes
// the transparent speck colour. The xorshift seed is fixed, so each call gives the same picture.
ColorImage noisy_picture(size_t w, size_t h, int amplitude, bool transparent_specks) {
    ColorImage image = ColorImage::new_w_h(w, h);
    uint32_t state = 2463534242u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const bool disc = (x - w / 3.0) * (x - w / 3.0) + (y - h / 2.0) * (y - h / 2.0) < w * h / 10.0;
            const int base[3] = {disc ? 220 : int(40 + 150 * x / w), disc ? 40 : int(60 + 100 * y / h),
                                 disc ? 50 : 160};
            Color c{0, 0, 0, 255};
            uint8_t* channel[3] = {&c.r, &c.g, &c.b};
            for (size_t k = 0; k < 3; ++k) {
                const int v = base[k] + int(next() % uint32_t(2 * amplitude + 1)) - amplitude;
                *channel[k] = uint8_t(std::clamp(v, 0, 255));
            }
            if (transparent_specks && next() % 53 == 0)
                c = kSpeck;
            image.set_pixel(x, y, c);
        }
    }
    return image;
}

// Hashes the whole result byte by byte, xor then multiply, taking each value's eight bytes from
// low to high. Sequence lengths are mixed before their items, so shifted boundaries change the
// hash. Each stored record is mixed with its region index, so any changed label, layer order or
// record field alters the hash.
uint64_t fingerprint(const Clusters& result) {
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](uint64_t value) {
        for (int i = 0; i < 8; ++i, value >>= 8) hash = (hash ^ (value & 0xff)) * 1099511628211ull;
    };
    const auto mix_all = [&mix](const auto& values) {
        mix(values.size());
        for (const auto v : values) mix(v);
    };
    mix_all(result.labels);
    mix_all(result.output);
    mix(result.clusters.size());
    for (size_t k = 0; k < result.clusters.indices().size(); ++k) {
        const Cluster& c = result.clusters.records()[k];
        mix(result.clusters.indices()[k]);
        mix_all(c.indices);
        mix_all(c.holes);
        mix_all(std::array<int32_t, 4>{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom});
        mix_all(std::array<uint64_t, 3>{c.num_holes, c.num_children, c.parent});
        mix_all(c.sum);
        mix_all(c.residue_sum);
        mix_all(std::array<uint32_t, 2>{c.num_pixels, c.residue_num});
    }
    return hash;
}

TEST(ColorClusters, MergingOfNoisyPicturesIsPinned) {
    struct Case {
        const char* name;
        size_t w, h;
        int amplitude;
        bool key;
        bool gather_key;  // key pixels collect in region 0 instead of staying unclustered
        size_t min_area;
        int32_t shift, threshold;
        bool diagonal;
        uint32_t limit;
        uint64_t expected;
    };
    const Case cases[] = {
        {"tracer defaults", 61, 47, 12, false, false, 16, 2, 16, false, UINT32_MAX, 11090533789498260182ull},
        {"fine colours, no area rule", 40, 33, 6, false, false, 0, 0, 4, false, UINT32_MAX, 15044664306146959533ull},
        {"diagonal joins", 52, 38, 20, false, false, 4, 3, 0, true, UINT32_MAX, 15088991630914010210ull},
        {"key pixels", 57, 41, 12, true, false, 16, 2, 16, false, UINT32_MAX, 9268799937059438098ull},
        {"limited hierarchy", 45, 45, 12, false, false, 16, 2, 16, false, 30, 4754742653897591624ull},
        {"key pixels gathered", 57, 41, 12, true, true, 16, 2, 16, false, UINT32_MAX, 10204426845711962370ull},
    };
    for (const Case& c : cases) {
        Runner runner;
        runner.init(noisy_picture(c.w, c.h, c.amplitude, c.key));
        runner.min_layer_area = c.min_area;
        runner.max_layer_area = c.w * c.h;
        runner.is_same_color_a = c.shift;
        runner.layer_diff_threshold = c.threshold;
        runner.connect_diagonal = c.diagonal;
        runner.hierarchy_limit = c.limit;
        // 97 pixels per tick spreads each run over many ticks.
        runner.pixels_per_tick = 97;
        if (c.key)
            runner.key_color = kSpeck;
        // Key pixels are skipped unless this case gathers them into region 0.
        runner.skip_key_pixels = !c.gather_key;
        const Clusters result = runner.run();
        EXPECT_EQ(fingerprint(result), c.expected) << c.name;
        // Records remain for the regions that still hold pixels, and only for them.
        for (const Cluster& record : result.clusters) EXPECT_NE(record.num_pixels, 0u) << c.name;
        // Conversely, every nonzero label must name a record that holds pixels.
        for (const ClusterIndex label : result.labels) {
            if (label != 0 && result.clusters[label].num_pixels == 0)
                ADD_FAILURE() << c.name << ": region " << label << " has pixels but no record";
        }
    }
}

}  // namespace
}  // namespace qv::clustering::color_clusters
