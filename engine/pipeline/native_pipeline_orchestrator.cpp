/*
 * Runs one image-to-SVG conversion from loading to the scored winner. run() loads and letterboxes
 * the picture, routes auto mode, and then either traces with the deterministic tracer or decodes
 * with the attached model. A decoding run repairs and scores each candidate, adds one recovery
 * decode when needed, and falls back to the tracer when nothing survives. Decoder previews flow
 * through buildPartialSVG into a TimelapseBox and the token events. The attached decoder and the
 * precision label are shared state under one mutex. Each run copies the decoder pointer once and
 * keeps the rest of its state in locals bundled by RunContext.
 */
#include "engine/pipeline/native_pipeline_orchestrator.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "base/imaging/image_codec.h"
#include "engine/pipeline/auto_router.h"
#include "engine/pipeline/candidate_evaluation.h"
#include "engine/pipeline/postprocess.h"
#include "engine/pipeline/preprocess.h"
#include "engine/pipeline/rounding.h"
#include "engine/pipeline/scoring.h"
#include "base/svg/svg_repair.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

// Used for both the tracer's heat map and the winner's heat map, so both use the same scale.
constexpr double kHeatmapAmplification = 4.0;
constexpr std::string_view kEncodingMessage = "Running DeepEncoder (2048×2048)...";
constexpr std::string_view kScoringMessage = "Repairing, snapping colors & scoring SSIM...";
constexpr std::string_view kRecoveryWarning = "Primary decode failed or looped; ran sampled loop recovery.";
constexpr std::string_view kAllFailedWarning = "All AI candidates failed XML recovery; fell back to Facetor.";

// Every reported duration passes through this, so the tracer and decoder paths round alike.
double round4(double x) {
    return roundToPlaces(x, 4);
}

// A steady clock, so adjustments to the system clock cannot distort measured durations.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A cooperative cancellation point between stages; a stop surfaces as NativeRunCancelled instead
// of a partial result.
void checkStop(const std::stop_token& stop) {
    if (stop.stop_requested())
        throw NativeRunCancelled();
}

void emitStage(const NativePipelineProgressCallback& onProgress, std::string_view stage,
               std::string_view message) {
    // An empty callback, which trace() passes, means no events are built at all.
    if (onProgress)
        onProgress(NativePipelineStageEvent{std::string(stage), std::string(message)});
}

const CandidateSpec& facetorSpec() {
    // Labels tracer output so it fits the same candidate and evaluation records as decoder output;
    // its name becomes the winner's name.
    static const CandidateSpec spec{"facetor", 0.0f, 1.0f, 0, 1.0f, std::nullopt};
    return spec;
}

// Holds only references into run()'s frame, so it is valid only while that run() call lasts.
struct RunContext {
    const PreparedInput& prepared;
    Clock::time_point started;
    const NativePipelineProgressCallback& onProgress;
    const std::stop_token& stop;
};

NativePipelineResult runFacetor(const RunContext& run, FacetorPreset preset,
                                std::optional<RouteDecision> decision, std::vector<std::string> warnings) {
    checkStop(run.stop);
    emitStage(run.onProgress, "tracing",
              "Running deterministic native Facetor (" + std::string(rawValue(preset)) + ")...");
    // Traces the original picture, not the 2048 canvas, which is why the canvas need not be
    // painted on this path.
    const RGBAImage& source = run.prepared.origRGBA;
    const auto traceStart = Clock::now();
    std::string svg =
        FerroxVecBridge::traceFacetor(source.pixels, source.width, source.height, filterSpeckle(preset),
                                      colorPrecision(preset), layerDifference(preset), pathPrecision(preset));
    const double traceSeconds = round4(secondsSince(traceStart));
    Scoring::SVGScore score = Scoring::scoreSVG(svg, source, Scoring::kEvalSize, Scoring::kAlphaWeight);
    RGBAImage heatmap = Scoring::makeDiffHeatmap(source, score.renderedRGBA, kHeatmapAmplification);

    // Positional fields: spec, raw text, token count 0, time to first token and decode time both
    // set to the trace time, throughput 0, and stop reason "complete".
    RawDecodedCandidate raw{facetorSpec(), svg, 0, traceSeconds, traceSeconds, 0, "complete"};
    // score.metrics fills both metric slots, and both reports stay empty, because the traced SVG
    // goes through no repair or post-processing.
    NativeCandidateEvaluation evaluation{facetorSpec().name,
                                         facetorSpec(),
                                         std::move(raw),
                                         svg,
                                         RepairReport{},
                                         PostprocessReport{},
                                         score.metrics,
                                         score.metrics,
                                         std::move(score.renderedRGBA)};
    NativePipelineResult result;
    result.mode = NativeTraceMode::facetor;
    // Copied before the move on the next line; swapping the two lines would copy a moved-from
    // evaluation.
    result.winner = evaluation;
    result.candidates = {std::move(evaluation)};
    result.origRGBA = source;
    result.geometry = run.prepared.geometry;
    // Vision time stays at its default because no encoder ran; the decode wall time is the trace
    // time.
    result.decodeWallSeconds = traceSeconds;
    result.totalSeconds = round4(secondsSince(run.started));
    result.diffHeatmap = std::move(heatmap);
    result.warnings = std::move(warnings);
    result.timelapseSVGs = {std::move(svg)};
    result.routeDecision = std::move(decision);
    return result;
}

struct Decode {
    // A common shape for fast and best-of-N output, so later steps need not know which ran.
    std::vector<RawDecodedCandidate> candidates;
    double visionSeconds = 0;
    double wallSeconds = 0;
    double peakMemoryGB = 0;
};

Decode decodeBestOfN(NativeSVGDecoderBackend& decoder, const std::vector<std::uint8_t>& canvas,
                     const std::vector<CandidateSpec>& specs, std::int64_t maxTokens,
                     const NativeDecodeProgressCallback& preview, const std::stop_token& stop) {
    NativeBestOfNDecode decoded = decoder.generateBestOfN(canvas, specs, maxTokens, preview, stop);
    return {std::move(decoded.candidates), decoded.visionSeconds, decoded.decodeWallSeconds,
            decoded.peakMemoryGB};
}

// A decoder that gives up because it was asked to stop may say so in its own words.
[[noreturn]] void rethrowUnlessCancelled(const std::stop_token& stop) {
    if (stop.stop_requested())
        throw NativeRunCancelled();
    // A bare rethrow needs an active exception, so this may only be called inside a catch handler;
    // elsewhere it ends in std::terminate.
    throw;
}

// The picture the request names, as straight RGBA.
RGBAImage loadSource(const NativeTraceRequest& request) {
    // A path is tried before in-memory data. The bytes are loaded under the label "memory".
    if (request.imageURL())
        return ImageCodec::loadStraightRGBA(*request.imageURL());
    if (request.imageData())
        return ImageCodec::loadStraightRGBA(*request.imageData(), "memory");
    throw NativePipelineError::missingInput();
}

// Auto mode's choice of engine; without a decoder every picture goes to the tracer. The
// progress line shows the router's own reason, the result the reason for what ran.
RouteDecision routeAutomatic(const RunContext& run, bool hasDecoder) {
    RouteDecision routed = AutoRouter::route(run.prepared.origRGBA);
    // Copied before the reason is extended, so the progress line shows the router's unmodified
    // text.
    const std::string routerReason = routed.reason;
    // The router may pick a model mode that cannot run without a decoder; this forces the tracer
    // and records why in the result's reason.
    if (routed.selectedMode != NativeTraceMode::facetor && !hasDecoder) {
        routed.selectedMode = NativeTraceMode::facetor;
        routed.reason += " (on-device model decoder unavailable; using Vurur Arizu)";
    }
    emitStage(run.onProgress, "routing", routerReason);
    return routed;
}

// Repairs, snaps and scores each decoded candidate; those that cannot be repaired drop out.
void evaluateInto(std::vector<NativeCandidateEvaluation>& evaluations,
                  const std::vector<RawDecodedCandidate>& raws, const RunContext& run,
                  const NativeTraceRequest& request, bool evalRawBaseline) {
    for (const RawDecodedCandidate& raw : raws) {
        // Checked per candidate, so a stop need not wait for every evaluation.
        checkStop(run.stop);
        auto evaluation = CandidateEvaluation::evaluateCandidate(
            raw, run.prepared.origRGBA, run.prepared.geometry, request.colorSnap(), request.stripBackground(),
            evalRawBaseline);
        // Unrepairable candidates come back empty and are dropped, so the list can end up shorter
        // than raws, or empty.
        if (evaluation)
            evaluations.push_back(std::move(*evaluation));
    }
}

}  // namespace

void TimelapseBox::appendIfNew(const std::string& svg) {
    std::lock_guard guard(lock_);
    // The first frame is always kept. After that, a repeat of the last frame is skipped, and so is
    // every frame once 96 are stored.
    if (!frames_.empty() && (frames_.back() == svg || frames_.size() >= kPreviewLimit))
        return;
    // Locked because the decoder's progress callback may run on any thread.
    frames_.push_back(svg);
}

void TimelapseBox::appendFinal(const std::string& svg) {
    std::lock_guard guard(lock_);
    // Ignores kPreviewLimit, so the winner can be the 97th frame.
    if (frames_.empty() || frames_.back() != svg)
        frames_.push_back(svg);
}

std::vector<std::string> TimelapseBox::frames() const {
    std::lock_guard guard(lock_);
    // Returns a copy taken under the lock, so callers get a consistent snapshot.
    return frames_;
}

// The decoder may be null; the precision label is then what currentPrecision reports.
NativePipelineOrchestrator::NativePipelineOrchestrator(std::shared_ptr<NativeSVGDecoderBackend> decoder,
                                                       std::string precision)
    : decoder_(std::move(decoder)), precisionState_(std::move(precision)) {}

void NativePipelineOrchestrator::setDecoder(std::shared_ptr<NativeSVGDecoderBackend> decoder,
                                            std::optional<std::string> precision) {
    std::lock_guard guard(mutex_);
    decoder_ = std::move(decoder);
    if (precision)
        precisionState_ = std::move(*precision);
}

std::shared_ptr<NativeSVGDecoderBackend> NativePipelineOrchestrator::attachedDecoder() {
    std::lock_guard guard(mutex_);
    // A copy of the shared pointer keeps the decoder alive for the caller even if setDecoder
    // replaces it meanwhile.
    return decoder_;
}

std::string NativePipelineOrchestrator::currentPrecision() {
    std::shared_ptr<NativeSVGDecoderBackend> decoder;
    {
        std::lock_guard guard(mutex_);
        // The stored label is used only when no decoder is attached.
        if (!decoder_)
            return precisionState_;
        decoder = decoder_;
    }
    // Called after the lock is released, so a slow decoder cannot block setDecoder or other
    // callers.
    return decoder->precision();
}

bool NativePipelineOrchestrator::isModelLoaded() {
    auto decoder = attachedDecoder();
    // False when no decoder is attached.
    return decoder && decoder->isModelLoaded();
}

void NativePipelineOrchestrator::warmup(std::stop_token stop) {
    auto decoder = attachedDecoder();
    if (!decoder)
        throw NativePipelineError::mlEngineUnavailable("No native model decoder is attached.");
    decoder->warmup(std::move(stop));
}

NativeTraceResult NativePipelineOrchestrator::trace(const NativeTraceRequest& request, std::stop_token stop) {
    // Passes an empty progress callback, so no events are sent and no decode previews are built.
    // Raw baselines are evaluated too.
    NativePipelineResult result = run(request, defaultCandidateSpecs(), true, {}, std::move(stop));
    return {result.winner.svgText, result.winner.name, result.winner.metrics, result.totalSeconds,
            result.routeDecision};
}

std::optional<std::string> NativePipelineOrchestrator::buildPartialSVG(const std::string& rawPreview,
                                                                       const CanvasGeometry& geometry,
                                                                       std::optional<bool> stripBackground) {
    const SVGRepair::ExtractedRoot root = SVGRepair::extractSVGRoot(rawPreview);
    // Output with no recognisable SVG root yields no preview.
    if (!root.svg)
        return std::nullopt;
    std::string text = SVGRepair::stripControlMarkers(*root.svg).cleaned;
    // Only a truncated root is patched up; a complete one is used as cleaned.
    if (root.isTruncated)
        text = SVGRepair::recoverTruncatedSVG(text);
    try {
        return Postprocess::unpadSVG(text, geometry, stripBackground).svg;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

NativePipelineResult NativePipelineOrchestrator::run(const NativeTraceRequest& request,
                                                     const std::vector<CandidateSpec>& specs,
                                                     bool evalRawBaseline,
                                                     const NativePipelineProgressCallback& onProgress,
                                                     std::stop_token stop) {
    // A run stopped before it starts never loads the image.
    checkStop(stop);
    const auto started = Clock::now();

    // 1. Input: the picture and its letterbox, shared by the tracer, the decoder and the
    //    scoring; the decoder's canvas is painted only once a decode is sure to run.
    PreparedInput prepared =
        Preprocess::fitInput(loadSource(request), Preprocess::kCanvasSize, Preprocess::kSVGGrid);
    const RunContext context{prepared, started, onProgress, stop};

    // 2. Route: auto mode picks the engine. The decoder seen by the routing check is the one
    //    that decodes, recovery included.
    const std::shared_ptr<NativeSVGDecoderBackend> decoder = attachedDecoder();
    std::optional<RouteDecision> decision;
    NativeTraceMode mode = request.mode();
    if (mode == NativeTraceMode::automatic) {
        decision = routeAutomatic(context, decoder != nullptr);
        // From here on, mode is the engine that runs, while request.mode() still tells whether
        // this was an auto run.
        mode = decision->selectedMode;
    }

    // 3. The tracer, when chosen, is the whole run.
    if (mode == NativeTraceMode::facetor) {
        // An explicit facetor request has no decision, so it uses the default preset.
        const FacetorPreset preset = decision ? decision->facetorPreset : FacetorPreset::defaultPreset;
        return runFacetor(context, preset, decision, {});
    }
    // Auto runs without a decoder were already routed to the tracer, so only explicit model modes
    // reach this.
    if (!decoder) {
        throw NativePipelineError::mlEngineUnavailable(
            "The native model engine is not available. Use the facetor mode to trace with Vurur Arizu.");
    }

    // 4. Decode with the model, previews feeding the progress and the timelapse; a failed
    //    auto-mode decode falls back to the tracer.
    emitStage(onProgress, "encoding", kEncodingMessage);
    // Painted only now, after every path that avoids the model has returned.
    Preprocess::paintCanvas(prepared);
    TimelapseBox timelapse;
    NativeDecodeProgressCallback preview;
    if (onProgress) {
        // The lambda captures locals by reference. It is valid only because the decoding calls
        // block until they finish. strip is captured by value.
        preview = [&timelapse, &onProgress, &prepared,
                   strip = request.stripBackground()](const NativeDecodeProgress& p) {
            std::optional<std::string> partial = buildPartialSVG(p.rawPreview, prepared.geometry, strip);
            if (partial)
                timelapse.appendIfNew(*partial);
            // A token event is sent even when no preview could be built; its partialSVG is then
            // empty.
            onProgress(NativePipelineTokenEvent{p.tokens, p.active, p.tps, std::move(partial)});
        };
    }

    Decode primary;
    try {
        if (mode == NativeTraceMode::fast) {
            NativeFastDecode fast =
                decoder->generateFast(prepared.canvas2048RGB, request.maxTokens(), preview, stop);
            // The fast decode reports no wall time of its own, so time to first token plus decode
            // time stands in, e.g. 0.8 + 2.4 = 3.2 s.
            primary.wallSeconds = round4(fast.candidate.ttftSeconds + fast.candidate.decodeSeconds);
            primary.visionSeconds = fast.visionSeconds;
            primary.peakMemoryGB = fast.peakMemoryGB;
            primary.candidates = {std::move(fast.candidate)};
        } else {
            primary =
                decodeBestOfN(*decoder, prepared.canvas2048RGB, specs, request.maxTokens(), preview, stop);
        }
    } catch (const NativeRunCancelled&) {
        throw;
    } catch (const std::exception& error) {
        // A decoder may stop with its own exception when asked to stop; this still ends the run as
        // cancelled.
        if (stop.stop_requested())
            throw NativeRunCancelled();
        // The only failures that fall back are in auto runs routed to a non-fast model mode. In
        // that case decision is always set, since the request was auto.
        if (mode == NativeTraceMode::fast || request.mode() != NativeTraceMode::automatic)
            throw;
        const std::string text = error.what();
        RouteDecision fallback = *decision;
        fallback.selectedMode = NativeTraceMode::facetor;
        fallback.reason = "Semantic AI unavailable (" + text + "); using Vurur Arizu";
        return runFacetor(context, fallback.facetorPreset, fallback,
                          {"AI model unavailable (" + text + "); traced with Vurur Arizu instead."});
    }

    // 5. Score every candidate against the picture.
    checkStop(stop);
    emitStage(onProgress, "scoring", kScoringMessage);
    std::vector<NativeCandidateEvaluation> evaluations;
    evaluateInto(evaluations, primary.candidates, context, request, evalRawBaseline);

    // 6. Loop recovery: when the decode failed or looped, one sampled decode more.
    std::vector<std::string> warnings;
    bool usedRecovery = false;
    double wallSeconds = primary.wallSeconds;
    double peakMemoryGB = primary.peakMemoryGB;
    // Recovery runs at most once and adds at most one candidate to the existing evaluations.
    if (CandidateEvaluation::needsLoopRecovery(evaluations)) {
        checkStop(stop);
        warnings = {std::string(kRecoveryWarning)};
        Decode recovery;
        try {
            // Reuses the same preview callback, so recovery previews continue in the same
            // timelapse and token events.
            recovery = decodeBestOfN(*decoder, prepared.canvas2048RGB, {loopRecoverySpec()},
                                     request.maxTokens(), preview, stop);
        } catch (const NativeRunCancelled&) {
            throw;
        } catch (const std::exception&) {
            // A recovery error that is not a cancellation propagates and ends the run; it does not
            // fall back to the tracer.
            rethrowUnlessCancelled(stop);
        }
        // Only the first recovery candidate is evaluated, matching the single spec passed.
        if (!recovery.candidates.empty())
            evaluateInto(evaluations, {recovery.candidates.front()}, context, request, evalRawBaseline);
        else
            checkStop(stop);
        // Sum of both decodes' wall times, e.g. 3.2 + 1.5 = 4.7 s. Peak memory is the larger of
        // the two peaks, not their sum.
        wallSeconds = round4(primary.wallSeconds + recovery.wallSeconds);
        peakMemoryGB = std::max(primary.peakMemoryGB, recovery.peakMemoryGB);
        usedRecovery = true;
    }

    // 7. No usable candidate: the tracer's result, with the warnings so far.
    if (evaluations.empty()) {
        warnings.emplace_back(kAllFailedWarning);
        // The result carries no route decision, even for an auto run. The warnings collected so
        // far replace the tracer's empty list, with the all-failed warning last.
        NativePipelineResult result = runFacetor(context, FacetorPreset::defaultPreset, std::nullopt, {});
        result.warnings = std::move(warnings);
        result.usedRecovery = usedRecovery;
        return result;
    }

    // 8. The best candidate wins; its difference heat map and the run's figures go with it.
    const NativeCandidateEvaluation& winner = CandidateEvaluation::winner(evaluations);
    NativePipelineResult result;
    result.diffHeatmap =
        Scoring::makeDiffHeatmap(prepared.origRGBA, winner.renderedRGBA, kHeatmapAmplification);
    timelapse.appendFinal(winner.svgText);
    result.totalSeconds = round4(secondsSince(started));
    result.mode = mode;
    result.winner = winner;
    result.candidates = std::move(evaluations);
    result.origRGBA = prepared.origRGBA;
    result.geometry = prepared.geometry;
    // Only the primary decode's vision time is reported; the recovery decode's is not added.
    result.visionSeconds = primary.visionSeconds;
    result.decodeWallSeconds = wallSeconds;
    result.peakMemoryGB = peakMemoryGB;
    result.usedRecovery = usedRecovery;
    result.warnings = std::move(warnings);
    // Taken after appendFinal, so the winner's SVG is the last frame.
    result.timelapseSVGs = timelapse.frames();
    result.routeDecision = std::move(decision);
    return result;
}

}  // namespace qv
