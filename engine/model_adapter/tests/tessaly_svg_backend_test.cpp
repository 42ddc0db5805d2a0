/*
 * Tests TessalySVGBackend over a scripted actor. Decoding returns the pipeline's records for the
 * specs given, and a stop request cancels every operation with NativeRunCancelled. The shared
 * factory builds actors at the entry's precision, and trace and traceStream both convert a red
 * square.
 */
#include <gtest/gtest.h>

#include <variant>

#include "base/imaging/image_codec.h"
#include "engine/model_adapter/shared_backend_factory.h"
#include "engine/model_adapter/tessaly_svg_backend.h"
#include "model/tests/scripted_actor.h"

namespace qv::model {
namespace {

using namespace testing;

// Passes the precision and the present list straight to the Actor fixture's actorWith and wraps
// the resulting actor in a backend.
class Backend : public Actor {
  protected:
    std::shared_ptr<TessalySVGBackend> backendWith(MLXModelPrecision precision,
                                                   std::initializer_list<MLXModelPrecision> present) {
        return TessalySVGBackend::create(actorWith(precision, present));
    }
};

TEST_F(Backend, DecodesInThePipelinesRecordsWithTheSpecsItWasGiven) {
    const auto backend = backendWith(MLXModelPrecision::bf16, {MLXModelPrecision::bf16});
    EXPECT_EQ(backend->backendID(), "tessaly_svg_mlx");
    EXPECT_EQ(backend->precision(), "bf16");
    EXPECT_FALSE(backend->isModelLoaded());

    std::vector<NativeDecodeProgress> events;
    const auto record = [&](const NativeDecodeProgress& p) { events.push_back(p); };
    // The first decode loads the model on demand: isModelLoaded is false before it and true after
    // it, with no load call in between.
    const NativeFastDecode fast = backend->generateFast(whiteCanvas(), 12000, record, {});
    EXPECT_TRUE(backend->isModelLoaded());
    // The fast decode reports the fast_greedy spec: temperature 0, topP 1, topK 0, no seed.
    EXPECT_EQ(fast.candidate.spec, (CandidateSpec{"fast_greedy", 0.0f, 1.0f, 0, 1.0f, std::nullopt}));
    EXPECT_EQ(fast.candidate.rawText, scriptedSVG());
    EXPECT_EQ(fast.candidate.tokenCount, 3);
    EXPECT_EQ(fast.candidate.stoppedReason, "eos");
    EXPECT_GT(fast.visionSeconds, 0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].stage, "decoding");
    EXPECT_EQ(events[0].tokens, 1);
    EXPECT_EQ(events[0].rawPreview, scriptedChunks()[0]);

    // The specs come in a non-default order and include the loop-recovery spec, which shows that
    // each candidate comes back at its own spec's position.
    const std::vector<CandidateSpec> specs{defaultCandidateSpecs()[1], loopRecoverySpec(),
                                           defaultCandidateSpecs()[0]};
    events.clear();
    const NativeBestOfNDecode batch = backend->generateBestOfN(whiteCanvas(), specs, 12000, record, {});
    ASSERT_EQ(batch.candidates.size(), specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        EXPECT_EQ(batch.candidates[i].spec, specs[i]);
        EXPECT_EQ(batch.candidates[i].rawText, scriptedSVG()) << specs[i].name;
    }
    EXPECT_EQ(batch.visionSeconds, 0.0) << "the canvas's embeddings were cached by the first decode";
    ASSERT_FALSE(events.empty());
    // The first best-of-N event reports three active candidates, one per spec passed.
    EXPECT_EQ(events[0].active, 3);
}

TEST_F(Backend, AStopRequestEndsEveryOperationWithThePipelinesCancellation) {
    const auto backend = backendWith(MLXModelPrecision::q8, {MLXModelPrecision::q8});
    // A stop requested before any call makes each operation end with the pipeline's cancellation
    // rather than the model's.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(backend->warmup(stopped.get_token()), NativeRunCancelled);
    EXPECT_THROW(backend->load(*ModelRegistry::builtIn().entry(MLXModelPrecision::q8), stopped.get_token()),
                 NativeRunCancelled);
    EXPECT_THROW(backend->generateFast(whiteCanvas(), 10, {}, stopped.get_token()), NativeRunCancelled);
    EXPECT_THROW(backend->generateBestOfN(whiteCanvas(), defaultCandidateSpecs(), 10, {}, stopped.get_token()),
                 NativeRunCancelled);

    // An empty token never stops, so the same backend still warms up and unloads after the
    // cancelled calls.
    backend->warmup({});
    EXPECT_TRUE(backend->actor()->hasWarmedPipelines());
    backend->unload();
    EXPECT_FALSE(backend->isModelLoaded());
}

TEST(SharedBackendFactory, BuildsModelActorsForTheEntrysPrecision) {
    ModelRegistryEntry entry = *ModelRegistry::builtIn().entry(MLXModelPrecision::bf16);
    // Upper-case precision text shows the case-insensitive match reaching the real actor's
    // precision.
    entry.precision = "BF16";
    const auto backend = sharedModelBackendFactory().makeBackend(entry, false);
    EXPECT_EQ(backend->backendID(), "tessaly_svg_mlx");
    // The shared factory's backend must be a TessalySVGBackend, not just any MLXSVGModelBackend.
    const auto* actor = dynamic_cast<TessalySVGBackend*>(backend.get());
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->actor()->currentPrecision(), MLXModelPrecision::bf16);
}

// 256 × 256 white with a #e02020 square from 64 to 192: what the scripted checkpoint draws.
std::vector<std::uint8_t> squarePNG() {
    // Every byte starts at 255, giving opaque white. Each pixel takes four bytes, so pixel (64,
    // 64) starts at (64·256+64)·4 = 65792.
    RGBAImage image{std::vector<std::uint8_t>(256 * 256 * 4, 255), 256, 256};
    for (int y = 64; y < 192; ++y)
        for (int x = 64; x < 192; ++x) {
            std::uint8_t* p = image.pixels.data() + (y * 256 + x) * 4;
            p[0] = 0xe0;
            // Only red, green and blue are set; alpha p[3] stays 255.
            p[1] = p[2] = 0x20;
        }
    return ImageCodec::encodePNG(image);
}

TEST_F(Backend, ConvertsThroughAPipelineOfItsOwnAndAStoppedStreamCancelsTheRun) {
    const auto actor = backendWith(MLXModelPrecision::q8, {MLXModelPrecision::q8});
    // The scripted checkpoint draws this same square, so a fast trace should pick fast_greedy and
    // reach an SSIM of at least 0.95.
    const NativeTraceRequest request(squarePNG(), NativeTraceMode::fast, true, std::nullopt, 100);
    const NativeTraceResult result = actor->trace(request, {});
    EXPECT_EQ(result.winnerName, "fast_greedy");
    EXPECT_GE(result.metrics.ssim, 0.95);

    std::vector<std::string> stages;
    int tokenEvents = 0;
    actor->traceStream(request,
                       [&](const NativePipelineProgress& event) {
                           if (const auto* stage = std::get_if<NativePipelineStageEvent>(&event))
                               stages.push_back(stage->stage);
                           else
                               ++tokenEvents;
                       },
                       {});
    // Stage events and token events are told apart by the variant's type; the first stage reported
    // is encoding.
    EXPECT_EQ(stages.front(), "encoding");
    EXPECT_GT(tokenEvents, 0);

    std::stop_source consumer;
    // Requests a stop at the first token event, cancelling the run from inside its own stream, so
    // traceStream throws instead of returning.
    const auto stopAtFirstToken = [&](const NativePipelineProgress& event) {
        if (std::holds_alternative<NativePipelineTokenEvent>(event))
            consumer.request_stop();
    };
    EXPECT_THROW(actor->traceStream(request, stopAtFirstToken, consumer.get_token()), NativeRunCancelled);
}

}  // namespace
}  // namespace qv::model
