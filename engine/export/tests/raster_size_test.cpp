#include "engine/export/raster_size.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using RasterSize::Floor;
using RasterSize::PixelSize;

// The two floors agree on every ordinary source and part only where a side would fall below 64:
// a PNG raises its short side, a PDF page's image keeps the page's proportions.
TEST(RasterSize, TwiceTheSourceWithinTheBoundsForBothFloors) {
    const struct {
        double width, height;
        PixelSize everySide, longerSide;
    } cases[] = {
        {200, 100, {400, 200}, {400, 200}},
        {2048, 2048, {4096, 4096}, {4096, 4096}},
        {3000, 500, {4096, 683}, {4096, 683}},
        {16, 16, {64, 64}, {64, 64}},
        {10, 20, {64, 128}, {32, 64}},
        {100, 20, {320, 64}, {200, 40}},
        {100000, 10, {4096, 64}, {4096, 1}},
        {16.5, 300.25, {64, 1165}, {33, 601}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RasterSize::forSource(c.width, c.height, Floor::everySide), c.everySide) << c.width << " x " << c.height;
        EXPECT_EQ(RasterSize::forSource(c.width, c.height, Floor::longerSide), c.longerSide) << c.width << " x " << c.height;
    }
}

}  // namespace
}  // namespace qv
