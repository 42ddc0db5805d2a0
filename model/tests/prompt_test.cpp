/*
 * Tests how the prompt embedding tensor is assembled from token ids and a canvas, and how
 * VisionEmbeddingCache reuses the vision result for a repeated canvas. One small random model is
 * built for the whole suite and shared by its tests. loaded() hands that model to the cache
 * together with the prompt ids and counts how often the cache asks for it.
 */
#include <gtest/gtest.h>

#include "model/prompt/prompt_embeddings.h"
#include "model/tensor/tests/reference.h"
#include "model/tests/tiny_model.h"

namespace qv::model {
namespace {

using namespace testing;
using namespace prompt_layout;

// One id 0, then 1057 ids of 2 at the image positions, then ids 10 and 11. That makes 1060
// positions, matching the 1060 rows checked below.
std::vector<std::int64_t> promptIDs() {
    std::vector<std::int64_t> ids{0};
    ids.insert(ids.end(), 1057, 2);
    ids.push_back(10);
    ids.push_back(11);
    return ids;
}

// Fills kCanvasBytes bytes with the pattern i*31+seed, truncated to a byte, so equal seeds give
// equal canvases and different seeds give different ones.
std::vector<std::uint8_t> canvas(std::uint8_t seed) {
    std::vector<std::uint8_t> c(kCanvasBytes);
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = std::uint8_t(i * 31 + seed);
    return c;
}

class Prompt : public ::testing::Test {
  protected:
    // The model is released to a raw pointer so every test in the suite reuses it, and it is
    // deleted once after the last test.
    static void SetUpTestSuite() { model = randomModel(tinyConfig()).release(); }
    static void TearDownTestSuite() { delete model; }
    VisionEmbeddingCache::Loaded loaded() {
        ++loads;
        return {*model, ids};
    }
    static TessalySVGModel* model;
    std::vector<std::int64_t> ids = promptIDs();
    int loads = 0;
};
TessalySVGModel* Prompt::model = nullptr;

TEST_F(Prompt, LaysOutImageRowsNewlinesAndTheSeparator) {
    const Tensor p = buildPromptEmbeddings(*model, ids, canvas(1).data());
    ASSERT_EQ(p.shape(), (Shape{1, 1060, 64}));
    const float* v = p.data<float>();
    auto row = [&](std::int64_t pos) { return std::vector<float>(v + pos * 64, v + (pos + 1) * 64); };
    const std::vector<float> newline(model->imageNewline(), model->imageNewline() + 64);
    const std::vector<float> separator(model->viewSeparator(), model->viewSeparator() + 64);
    // Rows 1 to 1057 hold a 32 by 32 image grid with a newline after each grid row. Every position
    // divisible by 33 (33, 66, up to 1056) is a newline, and position 1057 is the view separator.
    for (std::int64_t pos = 1; pos <= 1057; ++pos) {
        if (pos % 33 == 0)
            EXPECT_EQ(row(pos), newline) << pos;
        else if (pos == 1057)
            EXPECT_EQ(row(pos), separator);
        else
            EXPECT_NE(row(pos), newline) << pos;
    }
    std::vector<float> bos(64), colon(64);
    const std::int64_t id0 = 0, id11 = 11;
    // Rows 0 and 1059 must equal the plain token embeddings of ids 0 and 11, looked up in the
    // language model's embedding table.
    model->languageModel().model().embedTokens().lookup(&id0, 1, bos.data());
    model->languageModel().model().embedTokens().lookup(&id11, 1, colon.data());
    EXPECT_EQ(row(0), bos);
    EXPECT_EQ(row(1059), colon);
}

TEST_F(Prompt, CachesOneCanvasByDigest) {
    VisionEmbeddingCache cache;
    const auto load = [&] { return loaded(); };
    // The load callback runs only on a miss, so after a hit loads stays at 1 and no vision time is
    // reported.
    const auto first = cache.embedCached(canvas(1), load);
    EXPECT_FALSE(first.cacheHit);
    const auto again = cache.embedCached(canvas(1), load);
    EXPECT_TRUE(again.cacheHit);
    EXPECT_EQ(again.visionSeconds, 0.0);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(values(again.embeddings), values(first.embeddings));
    auto changed = canvas(1);
    // Flipping a single bit is enough to change the digest.
    changed[12345] ^= 1;
    EXPECT_FALSE(cache.embedCached(changed, load).cacheHit);
    EXPECT_FALSE(cache.embedCached(canvas(1), load).cacheHit);  // one entry only
    cache.clear();
    EXPECT_FALSE(cache.embedCached(canvas(1), load).cacheHit);
}

TEST_F(Prompt, ACanvasOfTheWrongLengthFailsBeforeLoading) {
    VisionEmbeddingCache cache;
    try {
        // The length is checked before load is called, which is why loads stays 0. The expected
        // size is 2048 by 2048 by 3 bytes.
        cache.embedCached(std::vector<std::uint8_t>(kCanvasBytes - 1), [&] { return loaded(); });
        FAIL();
    } catch (const TessalySVGActorError& e) {
        EXPECT_STREQ(e.what(), "Expected 2048x2048 RGB buffer (12,582,912 bytes), got 12582911 bytes.");
    }
    EXPECT_EQ(loads, 0);
}

}  // namespace
}  // namespace qv::model
