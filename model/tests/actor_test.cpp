#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/imaging/image_codec.h"
#include "model/actor/shared_backend_factory.h"
#include "model/actor/tessaly_svg_actor.h"
#include "model/tensor/tests/scratch_directory.h"
#include "model/tests/scripted_checkpoint.h"

namespace qv::model {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Snapshots in folders of the test's own, counted as they are looked up.
class FolderSource : public CheckpointSource {
  public:
    std::string repositoryID(MLXModelPrecision precision) const override {
        return precision == MLXModelPrecision::q8 ? "quorvel-test/scripted-q8" : "quorvel-test/scripted-bf16";
    }
    std::optional<fs::path> completeSnapshot(MLXModelPrecision precision) const override {
        ++lookups;
        const auto it = folders.find(precision);
        if (it == folders.end() || !fs::exists(it->second / "model.safetensors"))
            return std::nullopt;
        return it->second;
    }
    TessalySVGModelConfig readConfig(const fs::path& snapshot) const override {
        for (const auto& [precision, folder] : folders)
            if (folder == snapshot)
                return scriptedConfig(precision);
        throw std::runtime_error("unknown snapshot");
    }

    std::map<MLXModelPrecision, fs::path> folders;
    mutable int lookups = 0;
};

std::vector<std::uint8_t> whiteCanvas() {
    return std::vector<std::uint8_t>(prompt_layout::kCanvasBytes, 255);
}

class Actor : public ScratchDirectory {
  protected:
    std::shared_ptr<TessalySVGActor> actorWith(MLXModelPrecision precision,
                                               std::initializer_list<MLXModelPrecision> present) {
        source_ = std::make_shared<FolderSource>();
        for (MLXModelPrecision p : present) {
            const fs::path folder = dir_ / (p == MLXModelPrecision::q8 ? "q8" : "bf16");
            if (!fs::exists(folder))
                writeScriptedCheckpoint(folder, p);
            source_->folders[p] = folder;
        }
        return TessalySVGActor::create(precision, source_);
    }
    std::shared_ptr<FolderSource> source_;
};

TEST_F(Actor, ANewActorLoadsNothing) {
    const auto actor = actorWith(MLXModelPrecision::bf16, {MLXModelPrecision::bf16});
    EXPECT_FALSE(actor->isModelLoaded());
    EXPECT_EQ(actor->precision(), "bf16");
    EXPECT_EQ(actor->backendID(), "tessaly_svg_mlx");
    actor->unload();
    EXPECT_EQ(source_->lookups, 0);
}

TEST_F(Actor, AMissingCheckpointFailsWithTheDownloadMessageAndLeavesTheActorUnloaded) {
    for (const auto& [precision, message] : std::map<MLXModelPrecision, std::string>{
             {MLXModelPrecision::q8,
              "No cached Q8 checkpoint found (quorvel-test/scripted-q8). Download the model first in "
              "Settings."},
             {MLXModelPrecision::bf16,
              "No cached BF16 checkpoint found (quorvel-test/scripted-bf16). Download the model first in "
              "Settings."}}) {
        const auto actor = actorWith(precision, {});
        try {
            actor->warmup({});
            ADD_FAILURE() << "warm-up without a checkpoint succeeded";
        } catch (const TessalySVGActorError& e) {
            EXPECT_EQ(e.kind, TessalySVGActorError::Kind::checkpointNotDownloaded);
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_THROW(actor->generateFast(whiteCanvas(), 10, {}, {}), TessalySVGActorError);
        EXPECT_FALSE(actor->isModelLoaded());
        // A stop already requested wins before anything is looked up.
        std::stop_source stopped;
        stopped.request_stop();
        const int before = source_->lookups;
        EXPECT_THROW(actor->generateFast(whiteCanvas(), 10, {}, stopped.get_token()), NativeRunCancelled);
        EXPECT_THROW(
            actor->generateBestOfN(whiteCanvas(), defaultCandidateSpecs(), 10, {}, stopped.get_token()),
            NativeRunCancelled);
        EXPECT_EQ(source_->lookups, before);
    }
}

TEST_F(Actor, AFailedLoadStoresNothing) {
    const auto actor = actorWith(MLXModelPrecision::q8, {MLXModelPrecision::q8});
    fs::remove(dir_ / "q8" / "tokenizer.json");
    EXPECT_THROW(actor->warmup({}), std::system_error);
    EXPECT_FALSE(actor->isModelLoaded());
}

class ActorDecodes : public Actor, public ::testing::WithParamInterface<MLXModelPrecision> {};

TEST_P(ActorDecodes, BothDecodesWriteTheScriptedSVGAndTheSecondEmbeddingIsCached) {
    const auto actor = actorWith(GetParam(), {GetParam()});
    const NativeFastDecode fast = actor->generateFast(whiteCanvas(), 12000, {}, {});
    EXPECT_TRUE(actor->isModelLoaded());
    EXPECT_EQ(fast.candidate.rawText, scriptedSVG());
    EXPECT_EQ(fast.candidate.spec.name, "fast_greedy");
    EXPECT_EQ(fast.candidate.stoppedReason, "eos");
    EXPECT_GT(fast.visionSeconds, 0);
    EXPECT_GT(fast.peakMemoryGB, 0);

    const NativeBestOfNDecode batch =
        actor->generateBestOfN(whiteCanvas(), defaultCandidateSpecs(), 12000, {}, {});
    EXPECT_EQ(batch.visionSeconds, 0.0);
    ASSERT_EQ(batch.candidates.size(), 3u);
    for (const RawDecodedCandidate& c : batch.candidates) {
        EXPECT_EQ(c.rawText, scriptedSVG()) << c.spec.name;
        EXPECT_EQ(c.stoppedReason, "eos") << c.spec.name;
    }
    EXPECT_EQ(source_->lookups, 1);
}

INSTANTIATE_TEST_SUITE_P(Precisions, ActorDecodes,
                         ::testing::Values(MLXModelPrecision::q8, MLXModelPrecision::bf16),
                         [](const auto& info) {
                             return info.param == MLXModelPrecision::q8 ? "q8" : "bf16";
                         });

TEST_F(Actor, WarmUpRunsOncePerLoad) {
    const auto actor = actorWith(MLXModelPrecision::q8, {MLXModelPrecision::q8});
    actor->warmup({});
    EXPECT_TRUE(actor->hasWarmedPipelines());
    // A warmed actor does no work, so a stop request has nothing to interrupt.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_NO_THROW(actor->warmup(stopped.get_token()));
    actor->unload();
    EXPECT_FALSE(actor->isModelLoaded());
    EXPECT_FALSE(actor->hasWarmedPipelines());
    EXPECT_THROW(actor->warmup(stopped.get_token()), NativeRunCancelled);
    actor->warmup({});
    EXPECT_TRUE(actor->hasWarmedPipelines());
}

TEST_F(Actor, VisionCacheHitsOnEqualBytesAndEmptiesOnPrecisionSwitch) {
    const auto actor = actorWith(MLXModelPrecision::q8, {MLXModelPrecision::q8, MLXModelPrecision::bf16});
    std::vector<std::uint8_t> canvas = whiteCanvas();
    const auto first = actor->probeVisionCache(canvas);
    EXPECT_FALSE(first.cacheHit);
    EXPECT_EQ(first.shape, (Shape{1, 1060, 64}));
    const auto again = actor->probeVisionCache(whiteCanvas());
    EXPECT_TRUE(again.cacheHit);
    EXPECT_EQ(again.visionSeconds, 0.0);
    canvas[12345] = 0;
    EXPECT_FALSE(actor->probeVisionCache(canvas).cacheHit);

    actor->switchPrecision(MLXModelPrecision::q8);
    EXPECT_TRUE(actor->isModelLoaded());
    EXPECT_TRUE(actor->probeVisionCache(canvas).cacheHit);
    actor->switchPrecision(MLXModelPrecision::bf16);
    EXPECT_FALSE(actor->isModelLoaded());
    EXPECT_EQ(actor->precision(), "bf16");
    EXPECT_FALSE(actor->probeVisionCache(canvas).cacheHit);
    EXPECT_TRUE(actor->isModelLoaded());

    canvas.pop_back();
    try {
        actor->probeVisionCache(canvas);
        ADD_FAILURE() << "a short canvas was accepted";
    } catch (const TessalySVGActorError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Expected 2048x2048 RGB buffer (12,582,912 bytes), got 12582911 bytes.");
    }
}

ModelRegistryEntry entryWith(const std::string& precision,
                             const std::string& backendType = "tessaly_svg_mlx") {
    ModelRegistryEntry entry = *ModelRegistry::builtIn().entry(MLXModelPrecision::q8);
    entry.precision = precision;
    entry.backendType = backendType;
    return entry;
}

TEST_F(Actor, LoadingARegistryEntrySwitchesToItsPrecisionOrRefusesBeforeAnythingChanges) {
    const auto actor = actorWith(MLXModelPrecision::q8, {MLXModelPrecision::q8, MLXModelPrecision::bf16});
    actor->load(entryWith("q8"), {});
    ASSERT_TRUE(actor->isModelLoaded());
    actor->load(entryWith("BF16"), {});
    EXPECT_EQ(actor->precision(), "bf16");
    EXPECT_TRUE(actor->isModelLoaded());
    EXPECT_EQ(source_->lookups, 2);

    struct Refusal {
        ModelRegistryEntry entry;
        ModelRegistryError::Kind kind;
        std::string message;
    };
    const std::vector<Refusal> refusals{
        {entryWith("Fp16"), ModelRegistryError::Kind::unsupportedPrecision,
         "Unsupported checkpoint precision 'Fp16'."},
        {entryWith("q8", "Tessaly_SVG_MLX"), ModelRegistryError::Kind::unsupportedBackendType,
         "No MLXSVGModelBackend registered for backend_type 'Tessaly_SVG_MLX'."}};
    for (const Refusal& r : refusals) {
        try {
            actor->load(r.entry, {});
            ADD_FAILURE() << r.message;
        } catch (const ModelRegistryError& e) {
            EXPECT_EQ(e.kind, r.kind);
            EXPECT_EQ(std::string(e.what()), r.message);
        }
        EXPECT_EQ(actor->precision(), "bf16");
        EXPECT_TRUE(actor->isModelLoaded());
    }

    const ModelsStatusSnapshot same = actor->switchPrecision(MLXModelPrecision::bf16);
    EXPECT_TRUE(same.modelLoaded);
    const ModelsStatusSnapshot switched = actor->switchPrecision(MLXModelPrecision::q8);
    EXPECT_FALSE(switched.modelLoaded);
    EXPECT_EQ(switched.activePrecision, "q8");
}

TEST(SharedBackendFactory, BuildsModelActorsForTheEntrysPrecision) {
    ModelRegistryEntry entry = *ModelRegistry::builtIn().entry(MLXModelPrecision::bf16);
    entry.precision = "BF16";
    const auto backend = sharedModelBackendFactory().makeBackend(entry, false);
    EXPECT_EQ(backend->backendID(), "tessaly_svg_mlx");
    const auto* actor = dynamic_cast<TessalySVGActor*>(backend.get());
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->currentPrecision(), MLXModelPrecision::bf16);
}

// 256 × 256 white with a #e02020 square from 64 to 192: what the scripted checkpoint draws.
std::vector<std::uint8_t> squarePNG() {
    RGBAImage image{std::vector<std::uint8_t>(256 * 256 * 4, 255), 256, 256};
    for (int y = 64; y < 192; ++y)
        for (int x = 64; x < 192; ++x) {
            std::uint8_t* p = image.pixels.data() + (y * 256 + x) * 4;
            p[0] = 0xe0;
            p[1] = p[2] = 0x20;
        }
    return ImageCodec::encodePNG(image);
}

TEST_F(Actor, ConvertsThroughAPipelineOfItsOwnAndAStoppedStreamCancelsTheRun) {
    const auto actor = actorWith(MLXModelPrecision::q8, {MLXModelPrecision::q8});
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
    EXPECT_EQ(stages.front(), "encoding");
    EXPECT_GT(tokenEvents, 0);

    std::stop_source consumer;
    const auto stopAtFirstToken = [&](const NativePipelineProgress& event) {
        if (std::holds_alternative<NativePipelineTokenEvent>(event))
            consumer.request_stop();
    };
    EXPECT_THROW(actor->traceStream(request, stopAtFirstToken, consumer.get_token()), NativeRunCancelled);
}

}  // namespace
}  // namespace qv::model
