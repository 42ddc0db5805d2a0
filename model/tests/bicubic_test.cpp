/*
 * Checks bicubic resizing of 4-D tensors over their last two axes against sums built directly from
 * cubicWeight. The cases cover identity at equal size, renormalisation when taps fall outside the
 * image, kept corners with aligned corners, and a filter widened by the inverse scale when
 * shrinking with antialias. They also check that bf16 input comes back as bf16 and that the kernel
 * takes its expected values at its knots.
 */
#include <gtest/gtest.h>

#include "model/tensor/tests/reference.h"
#include "model/vision/bicubic.h"

namespace qv::model {
namespace {

using namespace testing;

// At equal size each output centre lands on a source centre. There the kernel is 1 at distance 0
// and 0 at distances 1 and 2, so only the pixel itself contributes.
TEST(Bicubic, SameSizeWithAntialiasIsTheIdentity) {
    const Tensor x = randomTensor({1, 2, 5, 7}, 1);
    const Tensor y = bicubicInterpolate(x, 5, 7, false, true);
    EXPECT_LT(maxRelativeError(values(y), values(x)), 1e-6);
}

TEST(Bicubic, SixteenToThirtyTwoCornerUsesOnlyTheFourInsideTaps) {
    const Tensor x = randomTensor({1, 1, 16, 16}, 2);
    const Tensor y = bicubicInterpolate(x, 32, 32, false, true);
    // Output (0, 0) sits at source (−0.25, −0.25); taps 0 and 1 per axis lie inside.
    const double w0 = cubicWeight(0.25f, -0.5f), w1 = cubicWeight(1.25f, -0.5f);
    const float* v = x.data<float>();
    // Taps −2 and −1 fall outside the image and are dropped. Dividing by the square of w0 + w1
    // renormalises the two kept taps per axis, so their weights still sum to 1.
    const double expected =
        (w0 * w0 * v[0] + w0 * w1 * v[1] + w1 * w0 * v[16] + w1 * w1 * v[17]) / ((w0 + w1) * (w0 + w1));
    EXPECT_NEAR(y.data<float>()[0], expected, 1e-5);
}

TEST(Bicubic, AlignedCornersWithoutAntialiasKeepTheCorners) {
    const Tensor x = randomTensor({1, 1, 4, 6}, 3);
    const Tensor y = bicubicInterpolate(x, 9, 5, true, false);
    const float* in = x.data<float>();
    const float* out = y.data<float>();
    // With aligned corners the outer outputs sample the outer inputs exactly. out[4] is the last
    // column of the 5-wide output and in[5] the last column of the 6-wide input; out[8 * 5] starts
    // output row 8 and in[3 * 6] starts input row 3.
    EXPECT_NEAR(out[0], in[0], 1e-6);
    EXPECT_NEAR(out[4], in[5], 1e-6);
    EXPECT_NEAR(out[8 * 5], in[3 * 6], 1e-6);
    EXPECT_NEAR(out[8 * 5 + 4], in[3 * 6 + 5], 1e-6);
}

// The separable sum over inside taps, renormalised, in double precision.
TEST(Bicubic, DownscaleWidensTheFilterByTheInverseScale) {
    const Tensor x = randomTensor({1, 1, 12, 12}, 4);
    const Tensor y = bicubicInterpolate(x, 4, 4, false, true);
    const float* in = x.data<float>();
    for (int oy = 0; oy < 4; ++oy)
        for (int ox = 0; ox < 4; ++ox) {
            // The scale is 12 / 4 = 3, so output 0 centres at (0 + 0.5) * 3 − 0.5 = 1.0 in source
            // pixels. Dividing distances by 3 below stretches the kernel three times wider, and
            // dividing by the weight sum renormalises it.
            const double sy = (oy + 0.5) * 3 - 0.5, sx = (ox + 0.5) * 3 - 0.5;
            double sum = 0, weights = 0;
            for (int yy = 0; yy < 12; ++yy)
                for (int xx = 0; xx < 12; ++xx) {
                    const double w =
                        cubicWeight(float((yy - sy) / 3), -0.5f) * cubicWeight(float((xx - sx) / 3), -0.5f);
                    sum += w * in[yy * 12 + xx];
                    weights += w;
                }
            EXPECT_NEAR(y.data<float>()[oy * 4 + ox], sum / weights, 1e-5);
        }
}

TEST(Bicubic, Bf16InputComesBackAsBf16) {
    const Tensor x = randomTensor({1, 1, 4, 4}, 5).toBFloat16();
    const Tensor y = bicubicInterpolate(x, 8, 8, false, true);
    EXPECT_EQ(y.dtype(), DType::BF16);
    EXPECT_EQ(y.shape(), (Shape{1, 1, 8, 8}));
}

TEST(Bicubic, CubicWeightHasItsKnots) {
    EXPECT_FLOAT_EQ(cubicWeight(0.0f, -0.5f), 1.0f);
    EXPECT_FLOAT_EQ(cubicWeight(1.0f, -0.75f), 0.0f);
    EXPECT_FLOAT_EQ(cubicWeight(2.0f, -0.5f), 0.0f);
    // At 1.5 with a = −0.5 the outer cubic piece a|x|³ − 5a|x|² + 8a|x| − 4a gives −1.6875 + 5.625
    // − 6 + 2 = −0.0625. Passing −1.5 checks that the kernel is even in its argument.
    EXPECT_FLOAT_EQ(cubicWeight(-1.5f, -0.5f), -0.0625f);
}

}  // namespace
}  // namespace qv::model
