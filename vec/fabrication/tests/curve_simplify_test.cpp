/*
 * Tests for geometry_simplify_path on three inputs: a densely sampled sine, two squares drawn as
 * polylines, and a circle of 64 cubics. Results are measured against their input by a sampled
 * one-sided distance taken in both directions, which bounds the deviation by the accuracy. The
 * tests also require corners, closures and subpaths to survive, and an accuracy that is not
 * positive and finite to return the input unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vec/fabrication/curve_geometry.h"
#include "vec/fabrication/curve_simplify.h"

namespace qv::fabrication {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Largest distance from any point of `a`, sampled finely, to the nearest point of `b`.
double one_sided_distance(const FabPath& a, const FabPath& b) {
    // Both paths are first flattened at 0.001 so curves compare as dense polylines. b becomes a
    // list of segments, where a Close adds the segment back to its subpath start, and each vertex
    // of a is then measured to the nearest of those segments.
    const FabPath fa = flatten_curves(a, 0.001), fb = flatten_curves(b, 0.001);
    std::vector<std::pair<Point, Point>> edges;
    Point current, start;
    for (const auto& e : fb) {
        if (auto* m = std::get_if<Move>(&e)) current = start = m->p;
        else if (auto end = element_end(e)) edges.push_back({current, *end}), current = *end;
        else edges.push_back({current, start}), current = start;
    }
    double worst = 0;
    for (const auto& e : fa) {
        const auto p = element_end(e);
        if (!p) continue;
        double best = 1e300;
        for (const auto& [s, t] : edges) {
            const double dx = t.x - s.x, dy = t.y - s.y, len2 = dx * dx + dy * dy;
            // u projects p onto the segment and is clamped to [0, 1]. A zero-length segment falls
            // back to its start point.
            const double u = len2 > 0 ? std::clamp(((p->x - s.x) * dx + (p->y - s.y) * dy) / len2, 0.0, 1.0) : 0;
            best = std::min(best, std::hypot(s.x + u * dx - p->x, s.y + u * dy - p->y));
        }
        worst = std::max(worst, best);
    }
    return worst;
}

// 400 segments spaced 0.5 apart cover x from 0 to 200 with amplitude 20. Since sin(i*pi/100)
// repeats every 200 samples, that is two full periods.
FabPath sampled_wave() {
    FabPath path{Move{{0, 0}}};
    for (int i = 1; i <= 400; ++i) path.push_back(Line{{i * 0.5, 20 * std::sin(i * kPi / 100)}});
    return path;
}

TEST(CurveSimplify, StaysWithinTheAccuracyWithFarFewerSegments) {
    for (double accuracy : {0.05, 0.5, 2.0}) {
        const FabPath input = sampled_wave();
        const FabPath out = geometry_simplify_path(input, accuracy);
        // The output must have fewer than a quarter as many elements as the input. The 1.01 factor
        // leaves room for sampling error in the distance.
        EXPECT_LT(out.size() * 4, input.size()) << accuracy;
        EXPECT_LE(one_sided_distance(out, input), accuracy * 1.01) << accuracy;
        EXPECT_LE(one_sided_distance(input, out), accuracy * 1.01) << accuracy;
    }
}

// The collinear midpoint (5,0) must go, while every corner, both Close elements and the second
// Move stay.
TEST(CurveSimplify, KeepsCornersClosuresAndSubpaths) {
    const FabPath squares{Move{{0, 0}}, Line{{5, 0}}, Line{{10, 0}}, Line{{10, 10}}, Line{{0, 10}}, Close{},
                          Move{{20, 20}}, Line{{30, 20}}, Line{{30, 30}}, Close{}};
    const FabPath out = geometry_simplify_path(squares, 0.1);
    const FabPath expected{Move{{0, 0}},   Line{{10, 0}},  Line{{10, 10}}, Line{{0, 10}}, Close{},
                           Move{{20, 20}}, Line{{30, 20}}, Line{{30, 30}}, Close{}};
    EXPECT_EQ(out, expected);
}

TEST(CurveSimplify, LeavesThePathAloneWithoutAPositiveFiniteAccuracy) {
    const FabPath input = sampled_wave();
    // HUGE_VAL is positive infinity, so the four values cover zero, negative, NaN and infinite.
    for (double accuracy : {0.0, -1.0, std::nan(""), HUGE_VAL}) EXPECT_EQ(geometry_simplify_path(input, accuracy), input);
}

TEST(CurveSimplify, ACircleOfManyCubicsBecomesFewer) {
    FabPath circle{Move{{10, 0}}};
    const int n = 64;
    // 4/3*tan(theta/4)*r is the usual control-point distance for a cubic approximating an arc of
    // angle theta = 2*pi/n. Here r is 10, and tan(pi/(2n)) equals tan(theta/4).
    const double k = 4.0 / 3.0 * std::tan(kPi / (2 * n)) * 10;
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
        circle.push_back(Cubic{{10 * std::cos(a0) - k * std::sin(a0), 10 * std::sin(a0) + k * std::cos(a0)},
                               {10 * std::cos(a1) + k * std::sin(a1), 10 * std::sin(a1) - k * std::cos(a1)},
                               {10 * std::cos(a1), 10 * std::sin(a1)}});
    }
    circle.push_back(Close{});
    const FabPath out = geometry_simplify_path(circle, 0.05);
    EXPECT_LT(out.size(), 16u);
    EXPECT_LE(one_sided_distance(out, circle), 0.05 * 1.01);
    EXPECT_TRUE(std::holds_alternative<Close>(out.back()));
}

}  // namespace
}  // namespace qv::fabrication
