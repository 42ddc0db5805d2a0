/*
 * Checks number formatting and the cubic spline type: its SVG path text, its four-point control
 * windows, and splines fitted from short paths, a closed ring and a binary disc image. Each test
 * builds its input directly and compares against exact expected values or geometric bounds.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "clustering/path/spline.h"
#include "clustering/point.h"
#include "test_support.h"

namespace qv::clustering {
namespace {

using std::numbers::pi;
using PointsF = std::vector<PointF64>;

// Without a precision the shortest text is expected with no exponent (1e21 and 1e-7 are written
// out in full); with a precision, digits are cut to that many decimals and trailing zeros are
// dropped.
TEST(NumberFormat, Table) {
    struct Case {
        double value;
        std::optional<uint32_t> precision;
        const char* text;
    };
    const Case cases[] = {
        {1.0, std::nullopt, "1"},
        {0.1, std::nullopt, "0.1"},
        {1e21, std::nullopt, "1000000000000000000000"},
        {2.5, 3, "2.5"},
        {2.0, 3, "2"},
        {0.0, 3, "0"},
        {100.0, 0, "100"},
        {1.5, 2, "1.5"},
        {-3.14159, 2, "-3.14"},
        {1e-7, std::nullopt, "0.0000001"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_format(c.value, c.precision), c.text) << c.value;
    EXPECT_EQ(number_format(int32_t(-42), 3), "-42");
    // A precision of 65536 is expected to stop with a Failure carrying exactly this message.
    EXPECT_STOPS_WITH(number_format(1.0, 65536u), "Formatting argument out of range");
}

TEST(Spline, SvgText) {
    Spline spline(PointF64{0, 0});
    spline.add({1, 0}, {1, 1}, {0, 1});
    // Passing true appends "Z"; a zero offset leaves the coordinates as they are.
    EXPECT_EQ(spline.to_svg_string(true, {0, 0}, 2), "M 0 0 C 1 0 1 1 0 1 Z ");
    // The offset is added to every point, so (0, 0) becomes (10, 0.5) and (1, 0) becomes (11,
    // 0.5).
    EXPECT_EQ(spline.to_svg_string(false, {10, 0.5}, std::nullopt), "M 10 0.5 C 11 0.5 11 1.5 10 1.5 ");
    // A spline holding only its start point has no segment and gives an empty string.
    EXPECT_EQ(Spline(PointF64{1, 1}).to_svg_string(true, {0, 0}, 2), "");
    spline.points.push_back({5, 5});
    // Five points do not fit 1+3n, so printing stops.
    EXPECT_STOPS_WITH(spline.to_svg_string(true, {0, 0}, 2), "Invalid spline! Length must be 1+3n.");
}

TEST(Spline, ControlPointWindows) {
    Spline spline(PointF64{0, 0});
    EXPECT_TRUE(spline.get_control_points().empty());
    spline.add({1, 0}, {2, 0}, {3, 0});
    EXPECT_EQ(spline.get_control_points().size(), 1u);
    spline.add({4, 0}, {5, 0}, {6, 0});
    const auto windows = spline.get_control_points();
    ASSERT_EQ(windows.size(), 2u);
    // Neighbouring windows share an endpoint: the second window starts at (3, 0), where the first
    // one ended.
    EXPECT_EQ(windows[1][0], (PointF64{3, 0}));
    EXPECT_EQ(windows[1][3], (PointF64{6, 0}));
    Spline three;
    three.points = {{0, 0}, {1, 1}, {2, 2}};
    // Three points do not make one full segment, so no window is expected.
    EXPECT_TRUE(three.get_control_points().empty());
}

TEST(Spline, ShortPaths) {
    // Two equal points are expected to give the single point (0, 0), not (4, 4).
    EXPECT_EQ(Spline::from_path_f64(PathF64(PointsF{{4, 4}, {4, 4}}), pi / 4).points, (PointsF{{0, 0}}));
    // A path that returns to its start gives one degenerate segment: the start, then the middle
    // point three times.
    EXPECT_EQ(Spline::from_path_f64(PathF64(PointsF{{1, 2}, {3, 4}, {1, 2}}), pi / 4).points,
              (PointsF{{1, 2}, {3, 4}, {3, 4}, {3, 4}}));
    // An empty path is expected to throw Failure.
    EXPECT_THROW(Spline::from_path_f64(PathF64{}, pi / 4), Failure);
}

TEST(Spline, ClosedPathIsCutIntoPiecesThatMeet) {
    // A circle-ish polygon without splice points (constant small clockwise turn and a
    // threshold above the total) is cut at point 0 and at d/2.
    PathF64 ring;
    const int d = 16;
    for (int k = 0; k <= d; ++k) {
        // With k % d the last sample repeats point 0, which closes the ring.
        const double a = 2 * pi * (k % d) / d;
        ring.add({50 + 40 * std::cos(a), 50 + 40 * std::sin(a)});
    }
    // The threshold of 100 exceeds the ring's total turn of 2π, so no splice point is found.
    const Spline spline = Spline::from_path_f64(ring, 100.0);
    ASSERT_GE(spline.len(), 7u);
    EXPECT_EQ((spline.len() - 1) % 3, 0u);
    EXPECT_EQ(spline.points.front(), ring.path[0]);
    EXPECT_EQ(spline.points.back(), ring.path[0]);
    const auto windows = spline.get_control_points();
    bool passes_half = false;
    // At least one segment must end exactly at point d/2.
    for (const auto& w : windows) passes_half |= w[3] == ring.path[d / 2];
    EXPECT_TRUE(passes_half);
}

TEST(Spline, FromImageOfADisc) {
    BinaryImage disc = BinaryImage::new_w_h(30, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            // Pixels whose centres lie within radius 12 of (14.5, 14.5) are set.
            if ((x - 14.5) * (x - 14.5) + (y - 14.5) * (y - 14.5) < 144)
                disc.set_pixel(x, y, true);
        }
    }
    const Spline spline = Spline::from_image(disc, true, pi / 3, 8.0, 4.0, 10, pi / 4);
    ASSERT_GE(spline.len(), 7u);
    EXPECT_EQ(spline.points.front(), spline.points.back());
    for (const auto& p : spline.points) {
        const double r = std::hypot(p.x - 15, p.y - 15);
        // Every fitted point must stay between 9 and 15 units from (15, 15).
        EXPECT_GT(r, 9.0);
        EXPECT_LT(r, 15.0);
    }
}

}  // namespace
}  // namespace qv::clustering
