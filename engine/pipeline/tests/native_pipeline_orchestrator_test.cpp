/*
 * Runs NativePipelineOrchestrator end to end with a ScriptedDecoder that replays prepared model
 * output. It checks mode selection, candidate scoring, loop recovery, fallback to the
 * deterministic tracer, cancellation, progress events and the timelapse. Sources are small images
 * drawn in memory and sent as PNG bytes. Scripted outputs are SVGs on a 1024 grid placed relative
 * to the red square source. A Recorder gathers stage and token events from the progress callback,
 * and the decoder's recorded calls show how many decodes ran and with which specs.
 */
#include "engine/pipeline/native_pipeline_orchestrator.h"

#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"
#include "engine/pipeline/tests/drawn_images.h"
#include "engine/pipeline/tests/scripted_decoder.h"

namespace qv {
namespace {

using test::DecodeScript;
using test::ScriptedDecoder;

// White with a red square over the middle half: flat geometry for the router.
RGBAImage redSquareSource() {
    auto image = test::solidImage(64, 64, {255, 255, 255, 255});
    // The square covers 16..48 of 64, the middle half on each axis.
    test::fillRect(image, 16, 16, 48, 48, {220, 30, 40, 255});
    return image;
}

// Model output on the 1024 grid of the square canvas.
std::string modelSVG(int x, const char* fill = "#dc1e28") {
    // modelSVG(256) places a 512-unit rect at 256..768 on the 1024 grid, which is 16..48 on the
    // 64-pixel source. The default fill #dc1e28 is 220, 30, 40, the source's own colour. The group
    // id "mark" becomes the layer name.
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024"><rect width="1024" height="1024" fill="#ffffff"/><g id="mark"><rect x=")" +
           std::to_string(x) + R"(" y="256" width="512" height="512" fill=")" + fill + R"("/></g></svg>)";
}
// An exact match for the source square.
const std::string kGood = modelSVG(256);
// Shifted 64 grid units, which is 4 source pixels, so it scores lower.
const std::string kWorse = modelSVG(320);
// Contains no markup, so repair drops it.
const std::string kInvalid = "I cannot draw that.";
// Cut off inside nested open groups.
const std::string kLooping =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024"><rect x="256" y="256" width="512" height="512" fill="#dc1e28"/><g><g><g)";

NativeTraceRequest requestFor(const RGBAImage& image, NativeTraceMode mode) {
    // Colour snap off, background stripping left unset, 2048 max tokens.
    return NativeTraceRequest(ImageCodec::encodePNG(image), mode, false, std::nullopt, 2048);
}

struct Recorder {
    std::vector<NativePipelineStageEvent> stages;
    std::vector<NativePipelineTokenEvent> tokens;
    // Guards both vectors in case the callback is invoked from more than one thread.
    std::mutex mutex;
    NativePipelineProgressCallback callback() {
        // Progress events are a variant; stage and token events go to their own lists and any
        // other kind is ignored.
        return [this](const NativePipelineProgress& event) {
            std::lock_guard guard(mutex);
            if (auto* stage = std::get_if<NativePipelineStageEvent>(&event))
                stages.push_back(*stage);
            if (auto* token = std::get_if<NativePipelineTokenEvent>(&event))
                tokens.push_back(*token);
        };
    }
    // Stage names in the order they arrived.
    std::vector<std::string> stageNames() {
        std::vector<std::string> names;
        for (const auto& stage : stages) names.push_back(stage.stage);
        return names;
    }
};

TEST(NativePipelineOrchestratorTest, TracerModeTracesScoresAndNeverTouchesTheDecoder) {
    // No scripts are given, so any decode attempt would have nothing to replay.
    auto decoder = std::make_shared<ScriptedDecoder>(std::vector<DecodeScript>{});
    NativePipelineOrchestrator orchestrator(decoder, "q8");
    Recorder recorder;
    // The facetor mode is requested explicitly, so no routing happens.
    const auto result = orchestrator.run(requestFor(redSquareSource(), NativeTraceMode::facetor),
                                         defaultCandidateSpecs(), false, recorder.callback(), {});
    EXPECT_EQ(result.mode, NativeTraceMode::facetor);
    ASSERT_EQ(result.candidates.size(), 1u);
    EXPECT_EQ(result.winner.name, "facetor");
    EXPECT_EQ(result.winner.rawCandidate.stoppedReason, "complete");
    // The tracer's result reports the same raw and final metrics.
    EXPECT_EQ(result.winner.rawMetrics, result.winner.metrics);
    EXPECT_GT(result.winner.metrics.composite, 0.8);
    // No model time or memory is counted.
    EXPECT_EQ(result.visionSeconds, 0.0);
    EXPECT_EQ(result.peakMemoryGB, 0.0);
    EXPECT_EQ(result.timelapseSVGs, std::vector<std::string>{result.winner.svgText});
    // There is no route decision because the mode was not automatic.
    EXPECT_FALSE(result.routeDecision);
    EXPECT_EQ(result.diffHeatmap.width, 512);
    ASSERT_EQ(recorder.stages.size(), 1u);
    // A single stage event, naming the "default" preset.
    EXPECT_EQ(recorder.stages[0].message, "Running deterministic native Facetor (default)...");
    EXPECT_TRUE(decoder->calls().empty());
}

TEST(NativePipelineOrchestratorTest, AutoWithAGoodModelKeepsEvaluationOrderAndPicksTheBest) {
    // The second candidate is the best; the invalid third is dropped silently.
    auto decoder = std::make_shared<ScriptedDecoder>(
        std::vector<DecodeScript>{DecodeScript{{{kWorse}, {kGood}, {kInvalid}},
                                               std::nullopt,
                                               {kGood.substr(0, 120), kGood.substr(0, 120), kWorse}}});
    NativePipelineOrchestrator orchestrator(decoder, "q8");
    Recorder recorder;
    const auto result = orchestrator.run(requestFor(redSquareSource(), NativeTraceMode::automatic),
                                         defaultCandidateSpecs(), true, recorder.callback(), {});
    EXPECT_EQ(result.mode, NativeTraceMode::accurate);
    // The invalid third output is dropped, and the rest keep the order in which they were
    // evaluated.
    ASSERT_EQ(result.candidates.size(), 2u);
    EXPECT_EQ(result.candidates[0].name, "greedy");
    EXPECT_EQ(result.candidates[1].name, "low_temp");
    EXPECT_EQ(result.winner.name, "low_temp");
    // The winner beats the first candidate on composite.
    EXPECT_GT(result.winner.metrics.composite, result.candidates[0].metrics.composite);
    EXPECT_TRUE(result.winner.rawMetrics);
    EXPECT_EQ(result.winner.postprocessReport.layerNames, std::vector<std::string>{"mark"});
    EXPECT_FALSE(result.usedRecovery);
    EXPECT_TRUE(result.warnings.empty());
    ASSERT_TRUE(result.routeDecision);
    EXPECT_EQ(result.routeDecision->selectedMode, NativeTraceMode::accurate);
    EXPECT_EQ(result.routeDecision->facetorPreset, FacetorPreset::defaultPreset);
    EXPECT_EQ(recorder.stageNames(), (std::vector<std::string>{"routing", "encoding", "scoring"}));
    // The routing event carries the router's reason unchanged.
    EXPECT_EQ(recorder.stages[0].message, result.routeDecision->reason);
    EXPECT_EQ(recorder.stages[1].message, "Running DeepEncoder (2048×2048)...");
    EXPECT_EQ(recorder.stages[2].message, "Repairing, snapping colors & scoring SSIM...");
    EXPECT_EQ(decoder->canvasBytes(), 12'582'912u);
    // Three token events; the repeated preview is one frame, then the winner's SVG.
    ASSERT_EQ(recorder.tokens.size(), 3u);
    EXPECT_TRUE(recorder.tokens[0].partialSVG);
    EXPECT_EQ(recorder.tokens[2].tokens, 30);
    // Two distinct previews, with the repeated prefix counted once, then the winner's SVG.
    ASSERT_EQ(result.timelapseSVGs.size(), 3u);
    EXPECT_EQ(result.timelapseSVGs.back(), result.winner.svgText);
    EXPECT_EQ(result.decodeWallSeconds, 1.0);
    EXPECT_EQ(result.peakMemoryGB, 2.0);
}

TEST(NativePipelineOrchestratorTest, EveryCandidateFailingFallsBackToTheDefaultTracer) {
    auto decoder = std::make_shared<ScriptedDecoder>(
        std::vector<DecodeScript>{DecodeScript{{{kInvalid}}}, DecodeScript{{{kInvalid}}}});
    NativePipelineOrchestrator orchestrator(decoder, "q8");
    Recorder recorder;
    // Line art: the router would keep the line-art preset, the fallback does not.
    const auto result = orchestrator.run(requestFor(test::lineArtImage(120), NativeTraceMode::automatic),
                                         defaultCandidateSpecs(), false, recorder.callback(), {});
    // With no surviving candidate, the run switches to facetor mode.
    EXPECT_EQ(result.mode, NativeTraceMode::facetor);
    EXPECT_EQ(result.winner.name, "facetor");
    ASSERT_EQ(result.candidates.size(), 1u);
    // The route decision is dropped, which is why the stage message below names the default preset
    // rather than the line-art one.
    EXPECT_FALSE(result.routeDecision);
    EXPECT_TRUE(result.usedRecovery);
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"Primary decode failed or looped; ran sampled loop recovery.",
                                        "All AI candidates failed XML recovery; fell back to Facetor."}));
    EXPECT_EQ(recorder.stages.back().message, "Running deterministic native Facetor (default)...");
    ASSERT_EQ(decoder->calls().size(), 2u);
    // The second decode asks for the recovery spec alone.
    EXPECT_EQ(decoder->calls()[1], std::vector<CandidateSpec>{loopRecoverySpec()});
}

TEST(NativePipelineOrchestratorTest, ALoopingDecodeIsRecoveredOnce) {
    // A single output stopped by the loop guard, with detail after the prefix.
    DecodeScript looping({{kLooping, "loop_guard: repeated <g>"}});
    looping.wallSeconds = 1.25;
    looping.peakMemoryGB = 3.0;
    DecodeScript recovered({{kWorse}});
    recovered.wallSeconds = 0.5;
    recovered.peakMemoryGB = 4.5;
    auto decoder = std::make_shared<ScriptedDecoder>(std::vector<DecodeScript>{looping, recovered});
    NativePipelineOrchestrator orchestrator(decoder, "q8");
    const auto result = orchestrator.run(requestFor(redSquareSource(), NativeTraceMode::accurate),
                                         defaultCandidateSpecs(), false, {}, {});
    EXPECT_TRUE(result.usedRecovery);
    EXPECT_EQ(result.warnings,
              std::vector<std::string>{"Primary decode failed or looped; ran sampled loop recovery."});
    // The three primary candidates plus the recovery one, appended last.
    ASSERT_EQ(result.candidates.size(), 4u);
    EXPECT_TRUE(result.candidates[0].repairReport.recoveredTruncated);
    EXPECT_EQ(result.candidates[3].name, "loop_recovery");
    // A complete candidate beats truncated ones whatever their scores.
    EXPECT_EQ(result.winner.name, "loop_recovery");
    // Wall times add up over both decodes: 1.25 + 0.5 = 1.75.
    EXPECT_EQ(result.decodeWallSeconds, 1.75);
    // Peak memory is the larger of 3.0 and 4.5.
    EXPECT_EQ(result.peakMemoryGB, 4.5);
    EXPECT_FALSE(result.routeDecision);
    // Without a listener the timelapse is the winner alone.
    EXPECT_EQ(result.timelapseSVGs, std::vector<std::string>{result.winner.svgText});
}

TEST(NativePipelineOrchestratorTest, OneNormalCandidateAvoidsRecovery) {
    auto decoder = std::make_shared<ScriptedDecoder>(
        std::vector<DecodeScript>{DecodeScript{{{kLooping, "loop_guard"}, {kWorse, "max_tokens"}}}});
    NativePipelineOrchestrator orchestrator(decoder, "q8");
    const auto result = orchestrator.run(requestFor(redSquareSource(), NativeTraceMode::accurate),
                                         defaultCandidateSpecs(), false, {}, {});
    EXPECT_FALSE(result.usedRecovery);
    // A single decode call means no recovery pass ran.
    EXPECT_EQ(decoder->calls().size(), 1u);
}

TEST(NativePipelineOrchestratorTest, ModelModesWithoutADecoder) {
    NativePipelineOrchestrator orchestrator(nullptr, "q8");
    Recorder recorder;
    try {
        // Accurate mode needs the model, so it throws mlEngineUnavailable.
        orchestrator.run(requestFor(redSquareSource(), NativeTraceMode::accurate), defaultCandidateSpecs(),
                         false, recorder.callback(), {});
        FAIL();
    } catch (const NativePipelineError& error) {
        EXPECT_EQ(error.kind(), NativePipelineError::Kind::mlEngineUnavailable);
    }
    // The error comes before any stage event is sent.
    EXPECT_TRUE(recorder.stages.empty());
    EXPECT_THROW(orchestrator.warmup({}), NativePipelineError);
    // Precision stays as given to the constructor.
    EXPECT_EQ(orchestrator.currentPrecision(), "q8");
    EXPECT_FALSE(orchestrator.isModelLoaded());

    // Auto with line art: the tracer with the router's preset and a suffixed reason;
    // the routing event carries the router's own words.
    const auto result = orchestrator.run(requestFor(test::lineArtImage(120), NativeTraceMode::automatic),
                                         defaultCandidateSpecs(), false, recorder.callback(), {});
    ASSERT_TRUE(result.routeDecision);
    // Auto mode without a decoder routes line art to the tracer and keeps the router's bwLineArt
    // preset.
    EXPECT_EQ(result.routeDecision->selectedMode, NativeTraceMode::facetor);
    EXPECT_EQ(result.routeDecision->facetorPreset, FacetorPreset::bwLineArt);
    EXPECT_EQ(result.routeDecision->reason,
              std::string(AutoRouter::kLineArtReason) + " (on-device model decoder unavailable; using Vurur Arizu)");
    // The routing event has the reason without the suffix.
    EXPECT_EQ(recorder.stages.front().message, AutoRouter::kLineArtReason);
    EXPECT_EQ(recorder.stages.back().message, "Running deterministic native Facetor (bw_line_art)...");
    // A missing decoder brings no warning, unlike a failed decode below.
    EXPECT_TRUE(result.warnings.empty());

    orchestrator.setDecoder(std::make_shared<ScriptedDecoder>(std::vector<DecodeScript>{}), std::nullopt);
    // Setting a decoder with no precision reports "bf16".
    EXPECT_EQ(orchestrator.currentPrecision(), "bf16");
}

TEST(NativePipelineOrchestratorTest, AFailedDecodeInAutoFallsBackToTheTracer) {
    auto decoder = std::make_shared<ScriptedDecoder>(std::vector<DecodeScript>{
        DecodeScript{{{kGood}}, "GPU out of memory"}, DecodeScript{{{kGood}}, "GPU out of memory"}});
    NativePipelineOrchestrator orchestrator(decoder, "q8");
    const auto result = orchestrator.run(requestFor(redSquareSource(), NativeTraceMode::automatic),
                                         defaultCandidateSpecs(), false, {}, {});
    EXPECT_EQ(result.mode, NativeTraceMode::facetor);
    ASSERT_TRUE(result.routeDecision);
    // The failure text is embedded in the route reason.
    EXPECT_EQ(result.routeDecision->reason, "Semantic AI unavailable (GPU out of memory); using Vurur Arizu");
    EXPECT_EQ(result.warnings,
              std::vector<std::string>{
                  "AI model unavailable (GPU out of memory); traced with Vurur Arizu instead."});
    // A decode error is not a loop, so no recovery decode runs.
    EXPECT_FALSE(result.usedRecovery);
    // An explicit accurate request reports the failure instead.
    EXPECT_THROW(orchestrator.run(requestFor(redSquareSource(), NativeTraceMode::accurate),
                                  defaultCandidateSpecs(), false, {}, {}),
                 std::runtime_error);
}

TEST(NativePipelineOrchestratorTest, CancellationEndsTheRunAsCancelledInEveryMode) {
    std::stop_source stopped;
    // The stop is requested before any run starts.
    stopped.request_stop();
    // Without a decoder, the tracer path alone must still honour the token.
    NativePipelineOrchestrator tracerOnly(nullptr, "q8");
    for (NativeTraceMode mode : allNativeTraceModes()) {
        EXPECT_THROW(tracerOnly.run(requestFor(redSquareSource(), mode), defaultCandidateSpecs(), false, {},
                                    stopped.get_token()),
                     NativeRunCancelled);
    }

    // Cancelled while decoding in auto: the decoder gives up in its own words, yet the
    // run must not fall back to the tracer and report success.
    for (bool decoderSaysCancelled : {false, true}) {
        std::stop_source source;
        DecodeScript script{{{kGood}}};
        // The stop is requested while decoding. When decoderSaysCancelled is false, the script
        // also fails with "decode aborted"; otherwise it returns kGood.
        script.during = [&source] { source.request_stop(); };
        if (!decoderSaysCancelled)
            script.failure = "decode aborted";
        auto decoder = std::make_shared<ScriptedDecoder>(std::vector<DecodeScript>{script});
        NativePipelineOrchestrator orchestrator(decoder, "q8");
        Recorder recorder;
        EXPECT_THROW(
            orchestrator.run(requestFor(redSquareSource(), NativeTraceMode::automatic),
                             defaultCandidateSpecs(), false, recorder.callback(), source.get_token()),
            NativeRunCancelled);
        // No scoring stage follows, so the run ends right after encoding.
        EXPECT_EQ(recorder.stageNames(), (std::vector<std::string>{"routing", "encoding"}));
    }

    // A decode that returns normally after the stop still ends cancelled.
    std::stop_source late;
    DecodeScript quiet{{{kGood}}};
    auto decoder = std::make_shared<ScriptedDecoder>(std::vector<DecodeScript>{quiet});
    NativePipelineOrchestrator orchestrator(decoder, "q8");
    NativePipelineProgressCallback stopOnEncoding = [&late](const NativePipelineProgress& event) {
        // The stop comes on the "scoring" stage event, after the decode has already returned.
        if (auto* stage = std::get_if<NativePipelineStageEvent>(&event); stage && stage->stage == "scoring") {
            late.request_stop();
        }
    };
    EXPECT_THROW(orchestrator.run(requestFor(redSquareSource(), NativeTraceMode::accurate),
                                  defaultCandidateSpecs(), false, stopOnEncoding, late.get_token()),
                 NativeRunCancelled);
}

TEST(NativePipelineOrchestratorTest, TimelapseKeepsTheFirst96DistinctPreviewsThenTheWinner) {
    std::vector<std::string> previews;
    // 200 distinct previews, with x running from 100 to 299.
    for (int i = 0; i < 200; ++i) previews.push_back(modelSVG(100 + i));
    auto decoder = std::make_shared<ScriptedDecoder>(
        std::vector<DecodeScript>{DecodeScript{{{kGood}}, std::nullopt, previews}});
    NativePipelineOrchestrator orchestrator(decoder, "q8");
    Recorder recorder;
    const auto result = orchestrator.run(requestFor(redSquareSource(), NativeTraceMode::fast),
                                         defaultCandidateSpecs(), false, recorder.callback(), {});
    EXPECT_EQ(result.mode, NativeTraceMode::fast);
    // Fast mode produces its single candidate under this name.
    EXPECT_EQ(result.winner.name, "fast_greedy");
    EXPECT_EQ(result.decodeWallSeconds, 1.0);  // time to first token plus decode time
    // Every preview arrives as a token event, even those beyond the timelapse limit.
    EXPECT_EQ(recorder.tokens.size(), 200u);
    // 96 previews plus the winner: 97 frames.
    ASSERT_EQ(result.timelapseSVGs.size(), 97u);
    EXPECT_EQ(result.timelapseSVGs.back(), result.winner.svgText);

    TimelapseBox box;
    box.appendIfNew("a");
    box.appendIfNew("a");
    box.appendIfNew("b");
    box.appendIfNew("a");
    box.appendFinal("a");
    // appendIfNew drops only a repeat of the latest frame, so "a" can return after "b".
    // appendFinal adds nothing when its text equals the last frame.
    EXPECT_EQ(box.frames(), (std::vector<std::string>{"a", "b", "a"}));
}

TEST(NativePipelineOrchestratorTest, TraceMapsTheRunWithRawBaselines) {
    auto decoder = std::make_shared<ScriptedDecoder>(std::vector<DecodeScript>{DecodeScript{{{kGood}}}});
    NativePipelineOrchestrator orchestrator(decoder, "q8");
    // trace runs the whole pipeline and returns a flattened result.
    const NativeTraceResult result =
        orchestrator.trace(requestFor(redSquareSource(), NativeTraceMode::automatic), {});
    // Three equal candidates: the tie goes to the last one.
    EXPECT_EQ(result.winnerName, "balanced");
    EXPECT_GT(result.metrics.composite, 0.8);
    EXPECT_GT(result.elapsedSeconds, 0.0);
    ASSERT_TRUE(result.routeDecision);
    ASSERT_EQ(decoder->calls().size(), 1u);
    // A single decode covers the whole default list.
    EXPECT_EQ(decoder->calls()[0], defaultCandidateSpecs());
}

TEST(NativePipelineOrchestratorTest, PartialPreviewsAreRepairedAndUnpadded) {
    const CanvasGeometry square{64, 64, false, std::nullopt, 2048, 1024, 2048, 2048, 0, 0};
    const auto preview = NativePipelineOrchestrator::buildPartialSVG(
        "Sure! <svg xmlns=\"http://www.w3.org/2000/svg\"><g><rect", square, std::nullopt);
    ASSERT_TRUE(preview);
    // The width comes from the source width of 64 in the geometry.
    EXPECT_NE(preview->find(R"(width="64")"), std::string::npos) << *preview;
    // With no opening svg tag yet, there is nothing to preview.
    EXPECT_FALSE(NativePipelineOrchestrator::buildPartialSVG("no markup yet", square, std::nullopt));
}

}  // namespace
}  // namespace qv
