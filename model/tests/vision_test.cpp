/*
 * Tests the vision encoders' geometry with randomly filled weights: SAM attention run in query
 * chunks against one whole pass, relative-position lookup and its linear resize, window padding
 * and cropping, the SAM spec's downsample widths and rejected specs, the output grid of a small
 * SAM encoder, CLIP's position-table resize, and the default configuration's sizes. Each test
 * builds a module, fills it with seeded random values through fillRandom, then compares shapes or
 * values.
 */
#include <gtest/gtest.h>

#include "model/tensor/tests/reference.h"
#include "model/tests/tiny_model.h"
#include "model/vision/clip_encoder.h"
#include "model/vision/sam_encoder.h"
#include "model/weights/parameter_update.h"

namespace qv::model {
namespace {

using namespace testing;

// A global block over 25 × 41 = 1025 tokens runs 1024 + 1 query rows; one pass over all
// rows gives the same result.
TEST(SAMAttention, ChunkedGlobalAttentionEqualsUnchunked) {
    SAMAttention attn(8, 2, true, true, 16, 16, true);  // tables for a 16 grid: resized to 25 and 41
    fillRandom(attn, 1);
    const Tensor x = randomTensor({1, 25, 41, 8}, 2);
    const Tensor chunked = attn(x);
    const Tensor whole = attn(x, 1025);
    // Chunking changes only the order in which sums are formed, so the two results are compared
    // within a relative error of 1e-5 rather than for equality.
    EXPECT_LT(maxRelativeError(values(chunked), values(whole)), 1e-5);
}

TEST(SAMAttention, RelativePositionsIndexByOffsetAndResizeLinearly) {
    const std::vector<float> table{0, 10, 20};  // 3 rows of width 1: size 2 needs no resize
    // The index is a − b + 1, that is (key size − 1) plus the offset: (0,0) gives 1 → 10, (0,1)
    // gives 0 → 0, (1,0) gives 2 → 20, (1,1) gives 1 → 10, the row-major result below.
    const auto r = SAMAttention::getRelPos(2, 2, table.data(), 3, 1);
    EXPECT_EQ(r, (std::vector<float>{10, 0, 20, 10}));  // index a − b + 1
    std::vector<float> wide(127);
    for (int i = 0; i < 127; ++i) wide[i] = float(i);
    // Sizes 128 and 128 need 2·128 − 1 = 255 rows, so the 127-row table is stretched linearly and
    // its ends land on indices 0 and 254.
    const auto resized = SAMAttention::getRelPos(128, 128, wide.data(), 127, 1);
    EXPECT_EQ(resized[127], 0.0f);          // (0, 127): index 0, the table's first row
    EXPECT_EQ(resized[127 * 128], 126.0f);  // (127, 0): index 254, the table's last row
}

TEST(SAMBlock, WindowsPadThenCropBack) {
    const Tensor x = randomTensor({1, 20, 17, 3}, 3);
    // 20 and 17 are both padded up to 21, the next multiple of 7, giving 3 × 3 = 9 windows of 7 ×
    // 7.
    const auto parts = SAMBlock::windowPartition(x, 7);
    EXPECT_EQ(parts.windows.shape(), (Shape{9, 7, 7, 3}));
    EXPECT_EQ(parts.paddedH, 21);
    EXPECT_EQ(parts.paddedW, 21);
    // Window 8, row 6, column 6 sits at padded position (20, 20), past the input's 20 rows, so its
    // first channel must be zero.
    EXPECT_EQ(parts.windows.data<float>()[((8 * 7 + 6) * 7 + 6) * 3], 0.0f);  // padding
    // Unpartition drops the padding again, cropping 21 × 21 back to 20 × 17, so every original
    // value comes back unchanged.
    const Tensor back = SAMBlock::windowUnpartition(parts.windows, 7, 21, 21, 20, 17);
    EXPECT_EQ(values(back), values(x));
}

TEST(SAMEncoder, DownsampleWidthsComeFromTheFirstAndLastListed) {
    // An empty list falls back to 512 and 1024, a single entry serves as both widths, and a longer
    // list gives its first and last entries.
    for (const auto& [list, first, last] :
         std::vector<std::tuple<std::vector<std::int64_t>, std::int64_t, std::int64_t>>{
             {{}, 512, 1024}, {{768}, 768, 768}, {{256, 384, 640}, 256, 640}}) {
        TessalySVGModelConfig::SAMViTSpec spec;
        spec.downsampleChannels = list;
        EXPECT_EQ(spec.firstDownsampleChans(), first);
        EXPECT_EQ(spec.finalOutChans(), last);
    }
    // A head count of 5 and a zero patch size each make the constructor throw; bad = {} resets the
    // spec so only one field is wrong in each case.
    TessalySVGModelConfig::SAMViTSpec bad;
    bad.heads = 5;
    EXPECT_THROW(SAMEncoder{bad}, std::invalid_argument);
    bad = {};
    bad.patchSize = 0;
    EXPECT_THROW(SAMEncoder{bad}, std::invalid_argument);
}

TEST(SAMEncoder, MapsACanvasToAGridAQuarterOfThePatchGrid) {
    auto spec = tinyConfig().visionConfig.width.sam;
    spec.imageSize = 128;  // an 8 grid table, resized to the 16 grid of a 256 input
    spec.layers = 2;
    // The list holds a duplicate and an index past the two layers, and construction and the
    // forward pass are still expected to succeed.
    spec.globalAttnIndexes = {1, 1, 7};
    SAMEncoder encoder(spec);
    fillRandom(encoder, 4);
    const Tensor y = encoder(randomTensor({1, 256, 256, 3}, 5));
    // A 256 input gives a 16 grid of patches, and a quarter of that is 4; the last dimension is
    // the spec's final width.
    EXPECT_EQ(y.shape(), (Shape{1, 4, 4, 16}));
}

TEST(CLIPVisionModel, ResizesPositionsAroundAnUntouchedClassRow) {
    auto spec = tinyConfig().visionConfig.width.clip;
    CLIPVisionModel clip(spec);
    fillRandom(clip, 6);
    // 257 rows are a 16 × 16 grid plus the class row, and 1025 rows are a 32 × 32 grid plus the
    // class row.
    const Tensor table = clip.resizedAbsPos(257);
    EXPECT_EQ(table.shape(), (Shape{257, 16}));
    const Tensor grown = clip.resizedAbsPos(1025);
    EXPECT_EQ(grown.shape(), (Shape{1025, 16}));
    // The first 16 floats are the class row, which must not change when the grid part of the table
    // is resized.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(grown.data<float>()[i], table.data<float>()[i]);
    // Given patch features [1, 32, 32, 16] directly, the model yields 32·32 + 1 = 1025 tokens,
    // whatever the tiny image passed beside them.
    const Tensor out = clip(Tensor::floats({1, 1, 1, 3}), randomTensor({1, 32, 32, 16}, 7));
    EXPECT_EQ(out.shape(), (Shape{1, 1025, 16}));
    // Without patch features the 224-pixel image is embedded itself, giving 257 tokens, a 16 × 16
    // grid plus the class row.
    const Tensor pixels = clip(randomTensor({1, 224, 224, 3}, 8), std::nullopt);
    EXPECT_EQ(pixels.shape(), (Shape{1, 257, 16}));
}

TEST(ModelConfig, DefaultsAreTheFullGeometry) {
    // A default-constructed configuration carries the full model's sizes and no quantization.
    const TessalySVGModelConfig c;
    EXPECT_EQ(c.languageConfig.headDim(), 128);
    EXPECT_EQ(c.languageConfig.numKeyValueHeads, 10);
    EXPECT_EQ(c.visionConfig.width.clip.intermediateSize, 4096);
    EXPECT_EQ(c.visionConfig.width.sam.finalOutChans(), 1024);
    EXPECT_EQ(c.projectorConfig.inputDim, 2048);
    EXPECT_EQ(c.projectorConfig.nEmbed, 1280);
    EXPECT_FALSE(c.quantization.has_value());
}

}  // namespace
}  // namespace qv::model
