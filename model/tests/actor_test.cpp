/*
 * Tests the actor against a scripted checkpoint. actorWith takes the precision to start in and the
 * precisions that have a checkpoint on disk under dir_. source_->lookups counts checkpoint
 * lookups, which shows when a load really happened. The tests cover lazy loading, refusals that
 * leave nothing loaded, both decodes and their vision cache, warm-up, precision switches and
 * registry entries.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "model/actor/tessaly_svg_actor.h"
#include "model/tests/scripted_actor.h"
#include "tests/support/resource_use.h"

namespace qv::model {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Building and unloading an actor never looks up a checkpoint; loading waits for the first call
// that needs the model.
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
        // No precision has a checkpoint, so every load fails with the download message for the
        // requested precision.
        const auto actor = actorWith(precision, {});
        try {
            actor->warmup(threeCandidateRows(), {});
            ADD_FAILURE() << "warm-up without a checkpoint succeeded";
        } catch (const TessalySVGActorError& e) {
            EXPECT_EQ(e.kind, TessalySVGActorError::Kind::checkpointNotDownloaded);
            EXPECT_EQ(std::string(e.what()), message);
        }
        // A decode needs the model too, so it fails the same way, and the actor stays unloaded.
        EXPECT_THROW(actor->generateFast(whiteCanvas(), 10, {}, {}), TessalySVGActorError);
        EXPECT_FALSE(actor->isModelLoaded());
        // A stop already requested wins before anything is looked up.
        std::stop_source stopped;
        stopped.request_stop();
        // Counting lookups before and after shows that both cancelled calls return before the
        // source is consulted.
        const int before = source_->lookups;
        EXPECT_THROW(actor->generateFast(whiteCanvas(), 10, {}, stopped.get_token()), DecodeCancelled);
        EXPECT_THROW(
            actor->generateBestOfN(whiteCanvas(), threeCandidateRows(), 10, {}, stopped.get_token()),
            DecodeCancelled);
        EXPECT_EQ(source_->lookups, before);
    }
}

TEST_F(Actor, AFailedLoadStoresNothing) {
    const auto actor = actorWith(MLXModelPrecision::q8, {MLXModelPrecision::q8});
    // With the tokenizer file gone, the load fails partway through with a file error. The model
    // must not be kept half-loaded.
    fs::remove(dir_ / "q8" / "tokenizer.json");
    EXPECT_THROW(actor->warmup(threeCandidateRows(), {}), std::system_error);
    EXPECT_FALSE(actor->isModelLoaded());
}

// Configurations a checkpoint's own tensors cannot hold, edited into a scripted checkpoint:
// each is refused by its key before a model is built, in little memory, and nothing is loaded.
TEST_F(Actor, AConfigurationItsCheckpointCannotHoldIsRefusedByKeyBeforeAModelIsBuilt) {
    // The checkpoint's own layer count, used to build the expected mismatch messages.
    const std::int64_t layers = scriptedConfig(MLXModelPrecision::q8).languageConfig.numHiddenLayers;
    struct Case {
        std::string pointer;
        nlohmann::json value;
        std::string why;
    };
    // Some cases hit bounds checks in configuration parsing, such as "must not exceed 1024".
    // Others hit the layer-count comparison or loadTimeQuantization. Each message must name its
    // key.
    const Case cases[] = {
        {"/language_config/num_hidden_layers", 3e6,
         "language_config.num_hidden_layers must not exceed 1024 (it is 3000000)"},
        {"/language_config/num_hidden_layers", layers + 1,
         "language_config.num_hidden_layers is " + std::to_string(layers + 1) + ", but the checkpoint holds " +
             std::to_string(layers) + " decoder layers"},
        {"/vision_config/width/sam_vit_b/layers", 1048576,
         "vision_config.width.sam_vit_b.layers must not exceed 1024 (it is 1048576)"},
        {"/vision_config/width/clip-l-14-224/layers", 0,
         "vision_config.width.clip-l-14-224.layers is 0, but the checkpoint holds " +
             std::to_string(scriptedConfig(MLXModelPrecision::q8).visionConfig.width.clip.layers) +
             " CLIP encoder layers"},
        {"/quantization/group_size", 0,
         "quantization.group_size must be a positive multiple of 8 up to 4096 (it is 0)"},
        {"/quantization/group_size", std::int64_t(1) << 32,
         "quantization.group_size must be a positive multiple of 8 up to 4096 (it is 4294967296)"},
        {"/quantization/bits", 3, "quantization.bits must be 4 or 8 (it is 3)"},
        {"/language_config/rope_theta", 0,
         "language_config.rope_theta must be a finite number of at least 1 (it is 0)"},
    };
    const auto actor = actorWith(MLXModelPrecision::q8, {MLXModelPrecision::q8});
    const fs::path config = dir_ / "q8" / "config.json";
    const nlohmann::json original = nlohmann::json::parse(std::ifstream(config));
    for (const Case& c : cases) {
        // Each case edits a fresh copy of the original, so only one bad value is present at a
        // time.
        nlohmann::json edited = original;
        edited[nlohmann::json::json_pointer(c.pointer)] = c.value;
        std::ofstream(config) << edited.dump();
        // A layer count of 3e6 or 1048576 would need huge allocations if a model were built. Peak
        // memory under 1024 MB shows the refusal comes first.
        const auto use = qv::testing::measureUse([&] {
            try {
                actor->warmup(threeCandidateRows(), {});
                ADD_FAILURE() << c.pointer << " loaded";
            } catch (const ModelConfigError& e) {
                EXPECT_EQ(std::string(e.what()), "config.json: Invalid model configuration: " + c.why);
            }
        });
        EXPECT_LT(use.peakResidentMB, 1024) << c.pointer;
        EXPECT_FALSE(actor->isModelLoaded()) << c.pointer;
    }
    // Restoring the file and loading successfully shows that the refused attempts left the actor
    // able to load.
    std::ofstream(config) << original.dump();
    EXPECT_NO_THROW(actor->warmup(threeCandidateRows(), {}));
}

// Runs the decode test once per precision.
class ActorDecodes : public Actor, public ::testing::WithParamInterface<MLXModelPrecision> {};

TEST_P(ActorDecodes, BothDecodesWriteTheScriptedSVGAndTheSecondEmbeddingIsCached) {
    const auto actor = actorWith(GetParam(), {GetParam()});
    // The first decode loads the model and encodes the image, so vision time and peak memory are
    // both positive.
    const TessalySVGActor::FastDecode fast = actor->generateFast(whiteCanvas(), 12000, {}, {});
    EXPECT_TRUE(actor->isModelLoaded());
    EXPECT_EQ(fast.candidate.rawText, scriptedSVG());
    EXPECT_EQ(fast.candidate.settings.name, "fast_greedy");
    EXPECT_EQ(fast.candidate.stoppedReason, "eos");
    EXPECT_GT(fast.visionSeconds, 0);
    EXPECT_GT(fast.peakMemoryGB, 0);

    const TessalySVGActor::BestOfNDecode batch =
        actor->generateBestOfN(whiteCanvas(), threeCandidateRows(), 12000, {}, {});
    // The second decode uses the same canvas bytes, so the cached embedding makes vision time
    // exactly 0. A single lookup shows the model was loaded only once.
    EXPECT_EQ(batch.visionSeconds, 0.0);
    ASSERT_EQ(batch.candidates.size(), 3u);
    for (const DecodedCandidate& c : batch.candidates) {
        EXPECT_EQ(c.rawText, scriptedSVG()) << c.settings.name;
        EXPECT_EQ(c.stoppedReason, "eos") << c.settings.name;
    }
    EXPECT_EQ(source_->lookups, 1);
}

INSTANTIATE_TEST_SUITE_P(Precisions, ActorDecodes,
                         ::testing::Values(MLXModelPrecision::q8, MLXModelPrecision::bf16),
                         [](const auto& info) {
                             // Names each instantiation by its precision.
                             return info.param == MLXModelPrecision::q8 ? "q8" : "bf16";
                         });

TEST_F(Actor, WarmUpRunsOncePerLoad) {
    const auto actor = actorWith(MLXModelPrecision::q8, {MLXModelPrecision::q8});
    // Empty candidate rows are refused with invalid_argument before anything loads.
    EXPECT_THROW(actor->warmup({}, {}), std::invalid_argument);
    EXPECT_FALSE(actor->isModelLoaded());
    actor->warmup(threeCandidateRows(), {});
    EXPECT_TRUE(actor->hasWarmedPipelines());
    // A warmed actor does no work, so a stop request has nothing to interrupt.
    std::stop_source stopped;
    stopped.request_stop();
    // Warm-up has already run for this load, so the call returns without checking the stop token.
    EXPECT_NO_THROW(actor->warmup(threeCandidateRows(), stopped.get_token()));
    actor->unload();
    EXPECT_FALSE(actor->isModelLoaded());
    EXPECT_FALSE(actor->hasWarmedPipelines());
    // After unload the pipelines are cold again, so the stop request now cancels warm-up.
    EXPECT_THROW(actor->warmup(threeCandidateRows(), stopped.get_token()), DecodeCancelled);
    actor->warmup(threeCandidateRows(), {});
    EXPECT_TRUE(actor->hasWarmedPipelines());
}

TEST_F(Actor, VisionCacheHitsOnEqualBytesAndEmptiesOnPrecisionSwitch) {
    const auto actor = actorWith(MLXModelPrecision::q8, {MLXModelPrecision::q8, MLXModelPrecision::bf16});
    std::vector<std::uint8_t> canvas = whiteCanvas();
    const auto first = actor->probeVisionCache(canvas);
    EXPECT_FALSE(first.cacheHit);
    // The first probe loads the model and encodes the canvas, a miss that reports the embedding's
    // shape.
    EXPECT_EQ(first.shape, (Shape{1, 1060, 64}));
    const auto again = actor->probeVisionCache(whiteCanvas());
    EXPECT_TRUE(again.cacheHit);
    EXPECT_EQ(again.visionSeconds, 0.0);
    // Changing a single byte makes a miss, so hits need equal bytes.
    canvas[12345] = 0;
    EXPECT_FALSE(actor->probeVisionCache(canvas).cacheHit);

    // Switching to the current precision keeps both the model and the cache.
    actor->switchPrecision(MLXModelPrecision::q8);
    EXPECT_TRUE(actor->isModelLoaded());
    EXPECT_TRUE(actor->probeVisionCache(canvas).cacheHit);
    // Switching to another precision unloads the model and empties the cache. The next probe
    // misses and loads the bf16 model.
    actor->switchPrecision(MLXModelPrecision::bf16);
    EXPECT_FALSE(actor->isModelLoaded());
    EXPECT_EQ(actor->precision(), "bf16");
    EXPECT_FALSE(actor->probeVisionCache(canvas).cacheHit);
    EXPECT_TRUE(actor->isModelLoaded());

    // 2048 × 2048 × 3 is 12,582,912 bytes, so one byte short must be refused with both sizes in
    // the message.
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
    // Starts from the built-in q8 entry and changes only the fields under test.
    ModelRegistryEntry entry = *ModelRegistry::builtIn().entry(MLXModelPrecision::q8);
    entry.precision = precision;
    entry.backendType = backendType;
    return entry;
}

TEST_F(Actor, LoadingARegistryEntrySwitchesToItsPrecisionOrRefusesBeforeAnythingChanges) {
    const auto actor = actorWith(MLXModelPrecision::q8, {MLXModelPrecision::q8, MLXModelPrecision::bf16});
    actor->load(entryWith("q8"), {});
    ASSERT_TRUE(actor->isModelLoaded());
    // "BF16" is accepted as bf16, so precision is matched regardless of case. Two lookups means
    // each precision loaded once.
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
    // Each refusal must leave the active precision and the loaded model as they were. "Fp16" is an
    // unknown precision, and the backend type is matched with its case as written.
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

    // Switching to the active precision keeps the model loaded. Switching away reports the new
    // precision with nothing loaded yet.
    const ModelsStatusSnapshot same = actor->switchPrecision(MLXModelPrecision::bf16);
    EXPECT_TRUE(same.modelLoaded);
    const ModelsStatusSnapshot switched = actor->switchPrecision(MLXModelPrecision::q8);
    EXPECT_FALSE(switched.modelLoaded);
    EXPECT_EQ(switched.activePrecision, "q8");
}

}  // namespace
}  // namespace qv::model
