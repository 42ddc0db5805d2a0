// Tracing an image and rendering the traced SVG must give the image back closely.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "vec/include/quorvel_vec.h"
#include "vec/svgdoc/tests/ssim.h"

namespace qv::svgdoc {
namespace {

// Flat-coloured shapes on white: a disc, a square and a diagonal band.
std::vector<std::uint8_t> drawnImage(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            std::uint8_t r = 255, g = 255, b = 255;
            if (std::hypot(x - size * 0.3, y - size * 0.35) < size * 0.2) r = 220, g = 40, b = 40;
            else if (x > size * 0.55 && x < size * 0.9 && y > size * 0.1 && y < size * 0.45) r = 30, g = 90, b = 200;
            else if (std::abs(x - y) < size * 0.08 && y > size * 0.5) r = 40, g = 160, b = 60;
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    }
    return rgba;
}

TEST(RoundTripTest, RenderingTheTracedImageReproducesIt) {
    constexpr int kSize = 128;
    const auto original = drawnImage(kSize);
    char* svg = nullptr;
    char* error = nullptr;
    ASSERT_EQ(qv_vec_trace_facetor_rgba(original.data(), kSize, kSize, 4, 6, 16, 2, &svg, &error), QV_VEC_STATUS_OK)
        << (error ? error : "");
    std::uint8_t* rgba = nullptr;
    std::size_t length = 0;
    std::uint32_t width = 0, height = 0;
    const int status = qv_vec_render_svg_rgba_ex(svg, kSize, kSize, "#ffffff", 0, &rgba, &length, &width, &height, &error);
    qv_vec_free_string(svg);
    ASSERT_EQ(status, 0) << (error ? error : "");
    ASSERT_EQ(width, static_cast<std::uint32_t>(kSize));
    ASSERT_EQ(length, original.size());
    const std::vector<std::uint8_t> rendered(rgba, rgba + length);
    qv_vec_free_bytes(rgba, length);

    // The tracer rounds corners and moves edges by a pixel or so; a rendering fault (a lost
    // shape, a wrong fill rule, a flipped axis) changes far more than that.
    EXPECT_GE(testing::ssimOverWhite(original, rendered, kSize, kSize), 0.9);
    double difference = 0;
    int farOff = 0;
    for (std::size_t i = 0; i < original.size(); i += 4) {
        int largest = 0;
        for (int c = 0; c < 4; ++c) {
            const int d = std::abs(original[i + c] - rendered[i + c]);
            difference += d;
            largest = std::max(largest, d);
        }
        farOff += largest > 64;
    }
    EXPECT_LT(difference / static_cast<double>(original.size()), 3.0);
    EXPECT_LT(farOff, kSize * kSize * 3 / 100);
}

}  // namespace
}  // namespace qv::svgdoc
