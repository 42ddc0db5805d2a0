/*
 * Tests the watershed frontend: building the merge hierarchy from an image, cutting it into
 * layered segmentations, choosing a label for a boundary pixel, and running through a Config
 * pipeline with cancellation. In the expected hierarchies, merge_edges lists pixel-index pairs in
 * row-major order, persistence gives one colour distance per merge, and merge_order gives the
 * order of those merges. kA and kB differ by 60 in green only, which the expected persistence
 * values use directly.
 */
#include <gtest/gtest.h>

#include "tracer/config.h"
#include "tracer/error.h"
#include "tracer/frontend/watershed.h"
#include "tracer/tests/test_images.h"

namespace qv::tracer {
namespace {

using testing::fill_box;
using testing::filled;

// A one-row image with one pixel per listed colour, from left to right.
ColorImage row(std::initializer_list<Color> colors) {
    ColorImage img = ColorImage::new_w_h(colors.size(), 1);
    size_t x = 0;
    for (Color c : colors) img.set_pixel(x++, 0, c);
    return img;
}

constexpr Color kA{10, 20, 30, 255};
constexpr Color kB{10, 80, 30, 255};  // 60 from kA

TEST(WatershedHierarchy, MergesAndPersistence) {
    // A 1 x 1 image has nothing to merge, so all three lists are empty. A zero-width image throws
    // Error.
    const auto one = WatershedHierarchy::build(filled(1, 1, kA));
    EXPECT_TRUE(one.merge_edges.empty() && one.persistence.empty() && one.merge_order.empty());
    EXPECT_EQ(one.width, 1u);
    EXPECT_THROW(WatershedHierarchy::build(ColorImage::new_w_h(0, 5)), Error);

    const auto pair = WatershedHierarchy::build(row({kA, kB}));
    EXPECT_EQ(pair.merge_edges, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
    // A single merge of weight 60, the distance from kA to kB.
    EXPECT_EQ(pair.persistence, (std::vector<uint64_t>{60}));

    const auto aab = WatershedHierarchy::build(row({kA, kA, kB}));
    EXPECT_EQ(aab.merge_edges, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 2}}));
    // The two equal pixels merge at 0 first, then the kB pixel joins at 60.
    EXPECT_EQ(aab.persistence, (std::vector<uint64_t>{0, 60}));
    EXPECT_EQ(aab.merge_order, (std::vector<uint32_t>{0, 1}));

    // Equal weights go by slot: pixel 0's lower edge before pixel 1's; pixel 2's right
    // edge joins pixels already joined. Alpha plays no part.
    ColorImage flat = filled(2, 2, kA);
    flat.set_pixel(1, 1, {10, 20, 30, 0});
    const auto uniform = WatershedHierarchy::build(flat);
    EXPECT_EQ(uniform.merge_edges, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {0, 2}, {1, 3}}));
    EXPECT_EQ(uniform.persistence, (std::vector<uint64_t>{0, 0, 0}));
    EXPECT_EQ(uniform.merge_order, (std::vector<uint32_t>{0, 1, 2}));
}

TEST(WatershedCut, LayersOfTwoHalvesAndUniformImages) {
    ColorImage halves = filled(8, 4, kA);
    fill_box(halves, 4, 0, 8, 4, kB);
    const auto h = WatershedHierarchy::build(halves);
    // A cut at threshold 128 with no speckle filter keeps the halves apart, while threshold 0
    // below leaves one region.
    const Segmentation seg = h.cut(halves, 128, 0);
    ASSERT_EQ(seg.layers.size(), 3u);  // root, then the halves in raster order
    EXPECT_EQ(seg.layers[0].mask.area(), 32u);
    // The root covers all 32 pixels with the mean colour: green 20 and 80 over equal halves
    // averages to 50.
    EXPECT_EQ(seg.layers[0].color, (Color{10, 50, 30, 255}));
    EXPECT_EQ(seg.layers[1].color, kA);
    EXPECT_EQ(seg.layers[1].mask.area(), 16u);
    EXPECT_EQ(seg.layers[2].color, kB);
    EXPECT_EQ(seg.layers[2].mask.x, 4);

    EXPECT_EQ(h.cut(halves, 0, 0).layers.size(), 1u);  // threshold 0 keeps one region

    const ColorImage translucent = filled(5, 3, {200, 0, 0, 100});
    // A uniform translucent image, segmented with arguments 0 and 255, gives one layer whose
    // colour comes out opaque though every pixel has alpha 100.
    const Segmentation one = WatershedFrontend(0, 255).segment(translucent);
    ASSERT_EQ(one.layers.size(), 1u);
    EXPECT_EQ(one.layers[0].color, (Color{200, 0, 0, 255}));
    EXPECT_EQ(one.layers[0].mask.area(), 15u);
}

TEST(WatershedCut, RegionBudgetAndSpeckleMerging) {
    // Two flat colours and a one-pixel column between them, nearer to the left colour: cut
    // into two regions, the column goes with the left one.
    ColorImage img = filled(9, 5, kA);
    fill_box(img, 5, 0, 9, 5, kB);
    // The column's green is 40, which is 20 from kA and 40 from kB, so it lies nearer the left
    // colour.
    fill_box(img, 4, 0, 5, 5, {10, 40, 30, 255});
    const auto h = WatershedHierarchy::build(img);
    const Segmentation seg = h.cut(img, 16, 0);  // at most 2 regions
    ASSERT_EQ(seg.layers.size(), 3u);            // root and the two regions
    // The left region is columns 0-4 by 5 rows, 25 pixels including the column. The right region
    // is 4 x 5 = 20 pixels.
    EXPECT_EQ(seg.layers[1].mask.area(), 25u);
    EXPECT_EQ(seg.layers[2].mask.area(), 20u);

    // A 2 x 2 speck survives a fine cut without speckle filtering and is merged with it.
    ColorImage speck = filled(10, 10, kA);
    fill_box(speck, 4, 4, 6, 6, kB);
    const auto hs = WatershedHierarchy::build(speck);
    // At threshold 255 the 4-pixel speck is a region of its own (the root plus two layers). With
    // speckle size 9 it merges away, leaving only the root.
    EXPECT_EQ(hs.cut(speck, 255, 0).layers.size(), 3u);
    EXPECT_EQ(hs.cut(speck, 255, 9).layers.size(), 1u);
}

TEST(WatershedCut, BoundaryPixelJoinsNearerRegionOnlyWhenABlend) {
    using Means = std::vector<std::array<int32_t, 3>>;
    // Each case gives the three pixels' labels, the middle pixel's colour, each label's mean RGB,
    // and the label the pixel should take, or none if it stays.
    struct Case {
        const char* name;
        std::vector<uint32_t> labels;
        Color pixel;
        Means means;
        std::optional<uint32_t> expected;
    };
    // The middle pixel has label 1 in all but the last case. Red 50, between its own mean 0 and
    // the left's 60, is nearer the left and joins it. The same red between 0 and 100 is equally
    // near and stays. (50,50,0) is the midpoint of (100,0,0) and (0,100,0) and ends up with label
    // 0. With no neighbour of another label, nothing changes.
    const Case cases[] = {
        {"blend of own and left", {0, 1, 2}, {50, 0, 0, 255}, {{60, 0, 0}, {0, 0, 0}, {200, 200, 200}}, 0},
        {"away from both",
         {0, 1, 2},
         {50, 50, 0, 255},
         {{100, 0, 0}, {0, 0, 0}, {200, 200, 200}},
         std::nullopt},
        {"blend of left and right", {0, 1, 2}, {50, 50, 0, 255}, {{100, 0, 0}, {0, 0, 30}, {0, 100, 0}}, 0},
        {"equally near stays",
         {0, 1, 2},
         {50, 0, 0, 255},
         {{100, 0, 0}, {0, 0, 0}, {200, 200, 200}},
         std::nullopt},
        {"inside its region", {1, 1, 1}, {50, 0, 0, 255}, {{60, 0, 0}, {0, 0, 0}, {0, 0, 0}}, std::nullopt},
    };
    for (const auto& c : cases) {
        ColorImage img = filled(3, 1, kA);
        img.set_pixel(1, 0, c.pixel);
        // The call takes pixel index 1, the labels and means, the image, and width 3 by height 1.
        EXPECT_EQ(choose_boundary_label(1, c.labels, c.means, img, 3, 1), c.expected) << c.name;
    }
}

TEST(WatershedFrontend, TracesThroughConfigAndHonoursCancel) {
    ColorImage img = filled(24, 16, {240, 240, 240, 255});
    fill_box(img, 4, 3, 14, 12, {200, 30, 30, 255});
    Config c;
    c.clustering = Clustering::Watershed;
    c.filter_speckle = 2;
    const Pipeline p = Config::build(c);
    const std::string svg = p.to_svg(img);
    // The red box's fill appears exactly, and a second run gives the same text.
    EXPECT_NE(svg.find("fill=\"#C81E1E\""), std::string::npos) << svg;
    EXPECT_EQ(svg, p.to_svg(img));

    CancelToken token;
    token.cancel();
    struct Count : ProgressSink {
        int calls = 0;
        void report(uint32_t, float) override { ++calls; }
    } sink;
    // With the token already cancelled, the run throws before reporting any progress.
    EXPECT_THROW(p.run_with_progress(img, Ctx(token, sink)), Error);
    EXPECT_EQ(sink.calls, 0);
}

}  // namespace
}  // namespace qv::tracer
