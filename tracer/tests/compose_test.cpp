#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

#include "tracer/compose.h"
#include "tracer/error.h"

namespace qv::tracer {
namespace {

Layer layer_from(const char* picture, int32_t x, int32_t y, Color c = {9, 8, 7, 255}) {
    return Layer{RegionMask{BinaryImage::from_string(picture), x, y}, c};
}

const SplineFitter kSpline(std::numbers::pi / 3, 4.0, 10, std::numbers::pi / 4);

size_t count(const SubPath& s, PathCmd::Kind k) {
    return size_t(std::count_if(s.cmds.begin(), s.cmds.end(), [k](const PathCmd& c) { return c.kind == k; }));
}

TEST(StackedFitting, PixelOutlinesOfPartsAndHolesInOrder) {
    // Two parts: a ring at the left (outline + hole) and a bar at the right.
    const Layer layer = layer_from(
        "***..**\n"
        "*.*..**\n"
        "***..**\n",
        10, 20);
    const std::vector<SubPath> subs = fit_layer(PixelFitter(), layer, {});
    ASSERT_EQ(subs.size(), 3u);
    auto pts = [](const SubPath& s) {
        std::vector<PointF64> out;
        for (const PathCmd& c : s.cmds)
            if (c.kind != PathCmd::Kind::Close)
                out.push_back(c.p[0]);
        return out;
    };
    EXPECT_EQ(pts(subs[0]), (std::vector<PointF64>{{10, 20}, {13, 20}, {13, 23}, {10, 23}}));
    EXPECT_EQ(pts(subs[1]),
              (std::vector<PointF64>{{11, 21}, {11, 22}, {12, 22}, {12, 21}}));  // hole, reversed
    EXPECT_EQ(pts(subs[2]), (std::vector<PointF64>{{15, 20}, {17, 20}, {17, 23}, {15, 23}}));
    for (const SubPath& s : subs) {
        EXPECT_EQ(s.cmds.front().kind, PathCmd::Kind::MoveTo);
        EXPECT_EQ(s.cmds.back().kind, PathCmd::Kind::Close);
    }
}

TEST(StackedFitting, SplineOutlinesAreClosedCubics) {
    const Layer disc = layer_from(
        "..****..\n"
        ".******.\n"
        "********\n"
        "********\n"
        "********\n"
        "********\n"
        ".******.\n"
        "..****..\n",
        0, 0);
    const std::vector<SubPath> subs = fit_layer(kSpline, disc, {});
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].cmds.size(), count(subs[0], PathCmd::Kind::CubicTo) + 2);
    EXPECT_GE(count(subs[0], PathCmd::Kind::CubicTo), 2u);
    EXPECT_EQ(subs[0].cmds.back().kind, PathCmd::Kind::Close);
    EXPECT_EQ(subs[0].cmds[subs[0].cmds.size() - 2].p[2], subs[0].cmds[0].p[0]);  // ends where it starts
}

// A mask with an empty border takes the general road (label the parts, fit each); the
// same pixels without the border may take the one-part road. Both must agree.
TEST(StackedFitting, OnePartShortcutAgreesWithGeneralRoad) {
    const char* pictures[] = {
        "****\n****\n****\n",                   // one solid part
        "**..\n.**.\n..**\n",                   // staircase, one part
        "*..*\n*..*\n****\n",                   // U: the arms join in the last row
        "**.*\n**.*\n*..*\n",                   // two parts, bounding box filled
        "*.\n.*\n",                             // corner contact only: two parts
        "***\n*.*\n***\n",                      // ring with a hole
        ".**.\n****\n.**.\n",                   // one part, box filled only through the middle row
        "*****\n*...*\n*.*.*\n*...*\n*****\n",  // a ring around an island
    };
    for (const char* picture : pictures) {
        const BinaryImage inner = BinaryImage::from_string(picture);
        BinaryImage padded = BinaryImage::new_w_h(inner.width + 2, inner.height + 2);
        for (size_t y = 0; y < inner.height; ++y)
            for (size_t x = 0; x < inner.width; ++x) padded.set_pixel(x + 1, y + 1, inner.get_pixel(x, y));
        for (auto mode : {PathSimplifyMode::None, PathSimplifyMode::Spline}) {
            const auto direct = fit_layer_outlines(Layer{RegionMask{inner, 5, 7}, {}}, mode,
                                                   std::numbers::pi / 3, 4.0, 10, std::numbers::pi / 4);
            const auto general = fit_layer_outlines(Layer{RegionMask{padded, 4, 6}, {}}, mode,
                                                    std::numbers::pi / 3, 4.0, 10, std::numbers::pi / 4);
            EXPECT_EQ(direct, general) << picture;
        }
    }
}

TEST(StackedFitting, EmptyLayersGiveNoShape) {
    Segmentation seg;
    seg.layers.push_back(layer_from("..\n..\n", 0, 0));
    seg.layers.push_back(layer_from("**\n**\n", 0, 0, {1, 1, 1, 255}));
    const auto shapes = Compositing::stacked(std::make_unique<PixelFitter>()).compose(seg, {});
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].color, (Color{1, 1, 1, 255}));
}

struct Recorder : ProgressSink {
    std::vector<std::pair<uint32_t, float>> calls;
    void report(uint32_t phase, float fraction) override { calls.emplace_back(phase, fraction); }
};

TEST(StackedFitting, ProgressPerLayerAndCancellationBeforeFirst) {
    Segmentation seg;
    for (int i = 0; i < 4; ++i) seg.layers.push_back(layer_from("*\n", i, 0));
    const Compositing comp = Compositing::stacked(std::make_unique<PixelFitter>());
    Recorder rec;
    EXPECT_EQ(comp.compose_with(seg, {}, Ctx(CancelToken(), rec)).size(), 4u);
    EXPECT_EQ(rec.calls, (std::vector<std::pair<uint32_t, float>>{{1, .25f}, {1, .5f}, {1, .75f}, {1, 1.f}}));

    CancelToken token;
    token.cancel();
    Recorder none;
    EXPECT_THROW(comp.compose_with(seg, {}, Ctx(token, none)), Error);
    EXPECT_TRUE(none.calls.empty());
}

}  // namespace
}  // namespace qv::tracer
