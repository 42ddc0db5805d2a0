#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tracer/colorfit/merge.h"
#include "tracer/colorfit/quantize.h"

namespace qv::tracer {
namespace {

// One layer per (character, colour), in the order given, each masking the pixels where
// `paint(x, y)` returns its character. Layers cover the whole canvas unless told otherwise.
template <typename Paint>
Segmentation segmentation(uint32_t w, uint32_t h, const std::vector<std::pair<char, Color>>& layers,
                          Paint paint) {
    Segmentation seg;
    seg.width = w;
    seg.height = h;
    for (const auto& [ch, color] : layers) {
        RegionMask mask{BinaryImage::new_w_h(w, h), 0, 0};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if (paint(x, y) == ch)
                    mask.image.set_pixel(x, y, true);
        seg.layers.push_back(Layer{std::move(mask), color});
    }
    return seg;
}

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kInk{40, 40, 40, 255};

TEST(AutoQuantize, AreaColoursGroupedByLikenessAndOrderedByWeight) {
    const Color blue{20, 60, 200, 255}, orange{200, 100, 50, 255}, orange2{201, 101, 51, 255};
    const Segmentation seg =
        segmentation(60, 20, {{'b', blue}, {'o', orange}, {'p', orange2}}, [](uint32_t x, uint32_t) {
            return x < 30 ? 'b' : x < 50 ? 'o' : 'p';
        });
    EXPECT_EQ(AutoQuantize::palette(8, seg), (std::vector<Color>{blue, orange}));
    EXPECT_EQ(AutoQuantize::palette(1, seg), (std::vector<Color>{blue}));
    EXPECT_TRUE(AutoQuantize::palette(0, seg).empty());

    Segmentation fitted = seg;
    AutoQuantize(8).fit(fitted);
    EXPECT_EQ(fitted.layers[2].color, orange);  // snapped onto its group's colour
    Segmentation untouched = seg;
    AutoQuantize(0).fit(untouched);
    EXPECT_EQ(untouched.layers[2].color, orange2);
}

TEST(AutoQuantize, OneFlatColour) {
    const Color c{10, 200, 90, 128};
    const Segmentation seg = segmentation(12, 12, {{'c', c}}, [](uint32_t, uint32_t) { return 'c'; });
    EXPECT_EQ(AutoQuantize::palette(4, seg), (std::vector<Color>{{10, 200, 90, 255}}));
}

TEST(AutoQuantize, ThinStrokeEntersOnlyWithEnoughCoverage) {
    // A one-pixel ink line over white: each line pixel lies between two white pixels and
    // counts 215/255 of coverage; the threshold is 1 % of the 1600 pixels, 16.
    auto traced = [](uint32_t line_length, uint64_t n) {
        const Segmentation seg =
            segmentation(40, 40, {{'w', kWhite}, {'i', kInk}},
                         [=](uint32_t x, uint32_t y) { return x == 20 && y < line_length ? 'i' : 'w'; });
        return AutoQuantize::palette(n, seg);
    };
    EXPECT_EQ(traced(40, 4), (std::vector<Color>{kWhite, kInk}));  // 40 x 0.84 = 33.7
    EXPECT_EQ(traced(15, 4), (std::vector<Color>{kWhite}));        // 15 x 0.84 = 12.6
    EXPECT_EQ(traced(40, 1), (std::vector<Color>{kWhite}));        // no room left
}

TEST(AutoQuantize, WithoutInteriorFallsBackToMostFrequentColour) {
    // One-pixel columns have no interior pixel, so no area group forms; equal counts go
    // to the larger colour.
    const Segmentation seg = segmentation(10, 10, {{'k', {0, 0, 0, 255}}, {'w', kWhite}},
                                          [](uint32_t x, uint32_t) { return x % 2 ? 'w' : 'k'; });
    const std::vector<Color> palette = AutoQuantize::palette(4, seg);
    ASSERT_FALSE(palette.empty());
    EXPECT_EQ(palette[0], kWhite);
    EXPECT_LE(palette.size(), 4u);
}

TEST(MergeAdjacent, JoinsOnlyConsecutiveEqualColours) {
    auto layer = [](int32_t x, Color c) {
        return Layer{RegionMask{BinaryImage::from_string("*\n"), x, 0}, c};
    };
    const Color a{1, 1, 1, 255}, b{2, 2, 2, 255};

    Segmentation aba;
    aba.layers = {layer(0, a), layer(1, b), layer(2, a)};
    MergeAdjacent().fit(aba);
    EXPECT_EQ(aba.layers.size(), 3u);

    Segmentation aab;
    aab.layers = {layer(0, a), layer(3, a), layer(1, b)};
    MergeAdjacent().fit(aab);
    ASSERT_EQ(aab.layers.size(), 2u);
    EXPECT_EQ(aab.layers[0].color, a);
    EXPECT_EQ(aab.layers[0].mask.x, 0);
    EXPECT_EQ(aab.layers[0].mask.image, BinaryImage::from_string("*..*\n"));
    EXPECT_EQ(aab.layers[1].color, b);

    // Alpha counts: equal RGB with different alpha is not a run.
    Segmentation alpha;
    alpha.layers = {layer(0, a), layer(1, {1, 1, 1, 7})};
    MergeAdjacent().fit(alpha);
    EXPECT_EQ(alpha.layers.size(), 2u);
}

}  // namespace
}  // namespace qv::tracer
