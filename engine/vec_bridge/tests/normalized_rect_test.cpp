/*
 * Tests how NormalizedRect is clamped to the unit canvas, expanded, judged valid and written to
 * JSON.
 */
#include "engine/vec_bridge/normalized_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

namespace qv {
// Lets gtest print a rectangle in failure messages; it lives in qv so that lookup by argument type
// finds it.
void PrintTo(const NormalizedRect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace qv

namespace {

using qv::NormalizedRect;

// Compares within 1e-12, since clamping subtracts edges and sums such as 0.9 + 0.1 are not exact.
void expectNear(const NormalizedRect& actual, const NormalizedRect& expected) {
    SCOPED_TRACE(testing::PrintToString(actual));
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.width, expected.width, 1e-12);
    EXPECT_NEAR(actual.height, expected.height, 1e-12);
}

// Clamping trims to [0, 1] and keeps the inner edge: x -0.2 with width 0.5 ends at 0.3, giving x 0
// and width 0.3. A NaN x and height give 0 for x, width and height.
TEST(NormalizedRectClamped, CutsToTheCanvasWithoutShifting) {
    const struct {
        NormalizedRect input, expected;
    } cases[] = {
        {{-0.2, 0.1, 0.5, 0.2}, {0, 0.1, 0.3, 0.2}}, {{0.9, 0.1, 0.5, 0.2}, {0.9, 0.1, 0.1, 0.2}},
        {{0.3, 0.3, -0.1, 0.2}, {0.3, 0.3, 0, 0.2}}, {{1.5, 0.2, 0.3, 0.3}, {1, 0.2, 0, 0.3}},
        {{-0.5, 0.2, 0.3, 0.3}, {0, 0.2, 0, 0.3}},   {{0.25, -1, 0.5, 3}, {0.25, 0, 0.5, 1}},
        {{NAN, 0.5, 0.2, NAN}, {0, 0.5, 0, 0}},
    };
    for (const auto& c : cases) expectNear(c.input.clamped(), c.expected);
}

TEST(NormalizedRectExpanded, GrowsTheClampedRectangleAndCutsAgain) {
    // The margin goes out on every side before clamping: x 0.02 - 0.05 is cut to 0 while the right
    // edge at 0.17 stays, so width is 0.17. A negative margin shrinks the rectangle.
    expectNear(NormalizedRect{0.02, 0.5, 0.1, 0.1}.expanded(0.05), {0, 0.45, 0.17, 0.2});
    expectNear(NormalizedRect{0.9, 0.9, 0.2, 0.2}.expanded(0.05), {0.85, 0.85, 0.15, 0.15});
    expectNear(NormalizedRect{0.4, 0.4, 0.2, 0.2}.expanded(-0.05), {0.45, 0.45, 0.1, 0.1});
}

// The limit is strictly above 0.001 and applies after clamping: x 0.9995 with width 0.5 keeps only
// 0.0005.
TEST(NormalizedRectValidity, NeedsMoreThanAThousandthOnBothSides) {
    EXPECT_FALSE((NormalizedRect{0, 0, 0.001, 0.5}).isValidRegion());
    EXPECT_TRUE((NormalizedRect{0, 0, 0.0011, 0.5}).isValidRegion());
    EXPECT_FALSE((NormalizedRect{0, 0, 0.5, 0.001}).isValidRegion());
    EXPECT_FALSE((NormalizedRect{0.9995, 0, 0.5, 0.5}).isValidRegion());  // valid only before clamping
}

// A missing height raises nlohmann's own exception rather than RecordDecodingError.
TEST(NormalizedRectJson, RoundTripsAndRequiresEveryKey) {
    const NormalizedRect rect{0.125, 0.25, 0.5, 0.75};
    const nlohmann::json json = rect;
    EXPECT_EQ(json, nlohmann::json::parse(R"({"x":0.125,"y":0.25,"width":0.5,"height":0.75})"));
    EXPECT_EQ(json.get<NormalizedRect>(), rect);
    EXPECT_THROW(nlohmann::json::parse(R"({"x":0,"y":0,"width":1})").get<NormalizedRect>(),
                 nlohmann::json::exception);
}

}  // namespace
