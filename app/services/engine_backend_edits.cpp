// The engine backend's edits and derived outputs, one at a time on the edit worker: every edit-like
// answer is the document inspected, rendered and, while its job's source is stored, scored and
// compared with it; text recovery, outlining, region re-traces, the timelapse and the exports
// forward to the engine's own operations.

#include <future>

#include "app/services/engine_backend_support.h"
#include "app/services/engine_record_mapping.h"
#include "app/services/native_studio_engine_backend.h"
#include "app/services/worker_call.h"
#include "base/encoding/base64.h"
#include "base/imaging/image_codec.h"
#include "base/svg/svg_edit.h"
#include "engine/export/native_exporters.h"
#include "engine/export/svg_code_exporter.h"
#include "engine/pipeline/scoring.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::app {
namespace {

// Previews and difference images are small whatever the source: the canvas shows them beside
// the artwork, and scoring at this size keeps an edit's answer quick.
constexpr std::int64_t kPreviewSide = 512;
constexpr double kDiffAmplification = 4;
// The margin a region re-trace crops beyond the selection, in canvas units, so the spliced
// region meets its surroundings.
constexpr double kRegionBleed = 0.02;
// The side and the seconds per frame handed to NativeExporters::buildTimelapseGIF.
constexpr std::int64_t kTimelapseSide = 640;
constexpr double kTimelapseFrameSeconds = 0.14;
// A PNG export renders the whole picture in memory before encoding it: 16,384 pixels a side and
// 2^28 pixels (1 GiB of RGBA) in all, as the image decoders refuse beyond.
constexpr std::int64_t kMaxExportSide = 16384;
constexpr std::int64_t kMaxExportPixels = ImageCodec::kMaxDecodedPixels;

// Encodes with kPreviewSide as the size argument and fast compression, and returns the PNG as
// base64 text for the response.
std::string previewPNG(const RGBAImage& image) {
    return Base64::encode(ImageCodec::encodePNG(image, kPreviewSide, ImageCodec::PNGCompression::fast));
}

// The answer for a document compared with its source: scores, the rendering scored and the
// difference heat map. An edit waits for this answer, so its parts are made side by side: the
// inspection while the document is rendered, and, once it is rendered, its preview and the heat
// map's while it is scored.
ApplyEditsResponse scoredResponse(std::string svgText, std::future<SVGInspection> inspection, const RGBAImage& source) {
    // The document is rendered once at Scoring::kEvalSize; the score and both previews read this
    // same render.
    const Scoring::SVGRender render = Scoring::renderForScore(svgText, source, Scoring::kEvalSize);
    // Both tasks hold references to `render` and `source`; they stay valid because both futures
    // are read with get() on the return line, before `render` goes out of scope.
    std::future<std::string> rendered = std::async(std::launch::async, [&] { return previewPNG(render.renderedRGBA); });
    std::future<std::string> heatmap = std::async(std::launch::async, [&] {
        return previewPNG(Scoring::makeDiffHeatmap(source, render.renderedRGBA, kDiffAmplification));
    });
    // Scoring runs on this thread while the two previews encode.
    const Scoring::SVGScore score = Scoring::scoreRender(render, source, Scoring::kAlphaWeight);
    // inspection.get() waits for the inspection the caller started; any exception from it, or from
    // the preview tasks, is rethrown here.
    return {std::move(svgText), inspection.get(), rendered.get(), heatmap.get(), EngineRecords::mapMetrics(score.metrics)};
}

// Comparing height with kMaxExportPixels / width keeps width * height from overflowing. 16384 x
// 16384 passes (268435456 / 16384 = 16384, not exceeded); 16000 x 16778 fails, since 268435456 /
// 16000 = 16777 < 16778. A width of zero or less skips the pixel test.
void checkExportSize(std::int64_t width, std::int64_t height) {
    if (width > kMaxExportSide || height > kMaxExportSide || (width > 0 && height > kMaxExportPixels / width)) {
        throw EngineError("PNG export of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is too large: each side may be at most 16384 pixels and the picture at most "
                          "268435456 pixels.");
    }
}

}  // namespace

// ---- the job store, as the edit worker reads it ----

std::optional<StoredJob> NativeStudioEngineBackend::storedJob(const std::optional<std::string>& jobID) const {
    // No job ID means no stored job, and the lock is not taken.
    if (!jobID)
        return std::nullopt;
    // jobsLock_ guards jobs_, which the conversion's completion fills under the same lock; the job
    // is returned by value, so callers use it after the lock is released.
    std::lock_guard lock(jobsLock_);
    return jobs_.getStoredJob(*jobID);
}

// Prefers the stored job's pixels, then decodes the image file, and otherwise throws EngineError
// with the caller's `missing` message.
RGBAImage NativeStudioEngineBackend::sourcePixels(const std::optional<std::string>& jobID,
                                                  const std::optional<std::filesystem::path>& sourceImageURL,
                                                  const char* missing) const {
    if (std::optional<StoredJob> job = storedJob(jobID))
        return std::move(job->origRGBA);
    if (sourceImageURL)
        return ImageCodec::loadStraightRGBA(*sourceImageURL);
    throw EngineError(missing);
}

// The inspection starts on its own thread first. With a stored job the document is scored against
// that job's pixels; without one it is only rendered into a kPreviewSide square, and the heat map
// and metrics stay empty. The inspection task holds a reference to editedSVG, and both branches
// wait for it before returning.
ApplyEditsResponse NativeStudioEngineBackend::editedResponse(const std::optional<std::string>& jobID,
                                                             const std::string& editedSVG) const {
    std::future<SVGInspection> inspection = std::async(
        std::launch::async, [&] { return EngineRecords::mapInspection(SVGEdit::inspectSVG(editedSVG)); });
    if (const std::optional<StoredJob> job = storedJob(jobID))
        return scoredResponse(editedSVG, std::move(inspection), job->origRGBA);
    const RenderedRGBA rendered =
        FerroxVecBridge::renderSVGRGBA(editedSVG, kPreviewSide, kPreviewSide, std::nullopt, false);
    return {editedSVG, inspection.get(), previewPNG({rendered.pixels, rendered.width, rendered.height}),
            std::nullopt, std::nullopt};
}

// ---- edit-like operations ----

QFuture<ApplyEditsResponse> NativeStudioEngineBackend::applyEdits(const std::optional<std::string>& jobID,
                                                                  const std::string& svgText, const SVGEdit::SVGEdits& edits,
                                                                  std::stop_token stop) {
    // The edits are applied first, and the edited text is then answered like any other edit,
    // scored only when the job is stored.
    return callOnWorker(this, editWorker_, stop, [this, jobID, svgText, edits](std::stop_token) {
        return editedResponse(jobID, SVGEdit::applySVGEdits(svgText, edits));
    });
}

// A fabrication audit of the text alone: no job or source pixels are needed.
QFuture<FabricationAuditDTO> NativeStudioEngineBackend::preflightSVG(const std::string& svgText,
                                                                     std::stop_token stop) {
    return callOnWorker(this, editWorker_, stop, [svgText](std::stop_token) {
        return EngineRecords::mapAudit(NativeExporters::analyzeFabrication(svgText));
    });
}

// Text recovery reads the source image, so this needs pixels from the stored job or the image
// file, and unlike editedResponse it always scores against them.
QFuture<RetypeOutcome> NativeStudioEngineBackend::runLocalRetype(
    const std::optional<std::string>& jobID, const std::optional<std::filesystem::path>& sourceImageURL,
    const std::string& svgText, std::stop_token stop) {
    return callOnWorker(this, editWorker_, stop, [this, jobID, sourceImageURL, svgText](std::stop_token) {
        const RGBAImage source =
            sourcePixels(jobID, sourceImageURL, "Original image unavailable for Local Retype OCR.");
        LocalRetypeResult retype = NativeExporters::retypeSVG(svgText, source);
        // The inspection comes from the retype result itself; the deferred future runs on this
        // thread inside scoredResponse's get(), so it reads `retype` before the move below.
        ApplyEditsResponse applied = scoredResponse(
            retype.svgText,
            std::async(std::launch::deferred, [&] { return EngineRecords::mapInspection(retype.inspection); }), source);
        return RetypeOutcome{std::move(retype), std::move(applied)};
    });
}

// Outlining needs no source; the outlined text is scored only when its job is stored.
QFuture<OutlineOutcome> NativeStudioEngineBackend::outlineAllText(const std::optional<std::string>& jobID,
                                                                  const std::string& svgText, std::stop_token stop) {
    return callOnWorker(this, editWorker_, stop, [this, jobID, svgText](std::stop_token) {
        TextOutlineResult outline = NativeExporters::outlineText(svgText);
        ApplyEditsResponse applied = editedResponse(jobID, outline.svgText);
        return OutlineOutcome{std::move(outline), std::move(applied)};
    });
}

QFuture<RegionRetraceOutcome> NativeStudioEngineBackend::retraceRegion(
    const std::optional<std::string>& jobID, const std::optional<std::filesystem::path>& sourceImageURL,
    const std::string& parentSVG, const NormalizedRect& bboxNorm, TraceMode mode, bool colorSnap,
    std::stop_token stop) {
    return callOnWorker(
        this, editWorker_, stop, [this, jobID, sourceImageURL, parentSVG, bboxNorm, mode, colorSnap](std::stop_token work) {
            // The request carries the source pixels, the bleed margin and a group ID taken from
            // the parent document by RegionRetracer::nextGroupID.
            RegionRetraceRequest request{parentSVG,
                                         sourcePixels(jobID, sourceImageURL, "Original image unavailable for Region Re-trace."),
                                         bboxNorm,
                                         EngineSupport::nativeTraceMode(mode),
                                         kRegionBleed,
                                         RegionRetracer::nextGroupID(parentSVG),
                                         colorSnap};
            // Unlike the other edit calls, this one passes the worker's stop token on, so a
            // re-trace can stop partway.
            RegionRetraceResult result = RegionRetracer::retraceRegion(request, *engine_.orchestrator(), work);
            // The response is built from the retracer's own render, heat map and metrics rather
            // than from scoredResponse.
            ApplyEditsResponse applied{result.svgText, EngineRecords::mapInspection(result.inspection),
                                       previewPNG(result.renderedRGBA), previewPNG(result.diffHeatmap),
                                       EngineRecords::mapMetrics(result.metrics)};
            return RegionRetraceOutcome{std::move(result), std::move(applied)};
        });
}

// ---- outputs ----

QFuture<std::vector<std::uint8_t>> NativeStudioEngineBackend::buildTimelapseGIF(const std::string& jobID,
                                                                               std::stop_token stop) {
    return callOnWorker(this, editWorker_, stop, [this, jobID](std::stop_token) {
        const std::optional<StoredJob> job = storedJob(jobID);
        // Fails when the job is unknown, for example never converted or with no ID stored, or when
        // it kept no timelapse frames.
        if (!job || job->timelapseSVGs.empty())
            throw ImageCodecError::encodingFailed("No native timelapse frames available.");
        return NativeExporters::buildTimelapseGIF(job->timelapseSVGs, job->origWidth, job->origHeight,
                                                  kTimelapseSide, kTimelapseFrameSeconds);
    });
}

QFuture<std::vector<std::uint8_t>> NativeStudioEngineBackend::exportPNG(const std::string& svgText,
                                                                       std::int64_t width, std::int64_t height,
                                                                       std::stop_token stop) {
    return callOnWorker(this, editWorker_, stop, [svgText, width, height](std::stop_token) {
        // The size is checked before rendering, because the render allocates the whole picture in
        // memory.
        checkExportSize(width, height);
        const RenderedRGBA rendered = FerroxVecBridge::renderSVGRGBA(svgText, width, height, std::nullopt, false);
        // Unlike previewPNG, no size argument is passed, so the PNG is encoded from the full
        // render.
        return ImageCodec::encodePNG({rendered.pixels, rendered.width, rendered.height});
    });
}

QFuture<std::vector<std::uint8_t>> NativeStudioEngineBackend::exportDXF(const std::string& svgText,
                                                                       const DXFExportOptions& options,
                                                                       std::stop_token stop) {
    return callOnWorker(this, editWorker_, stop,
                        [svgText, options](std::stop_token) { return NativeExporters::exportDXF(svgText, options); });
}

QFuture<std::vector<std::uint8_t>> NativeStudioEngineBackend::exportEPS(const std::string& svgText,
                                                                       const EPSExportOptions& options,
                                                                       std::stop_token stop) {
    return callOnWorker(this, editWorker_, stop,
                        [svgText, options](std::stop_token) { return NativeExporters::exportEPS(svgText, options); });
}

QFuture<std::vector<std::uint8_t>> NativeStudioEngineBackend::exportSeparationsZIP(const std::string& svgText,
                                                                                  bool includeRegistrationMarks,
                                                                                  std::stop_token stop) {
    return callOnWorker(this, editWorker_, stop, [svgText, includeRegistrationMarks](std::stop_token) {
        return NativeExporters::exportColorSeparationsZIP(svgText, includeRegistrationMarks);
    });
}

QFuture<NativeExportCodeResponse> NativeStudioEngineBackend::exportCode(const std::string& svgText,
                                                                        CodeExportFormat format,
                                                                        const std::string& name,
                                                                        const SVGCodeExportOptions& options,
                                                                        std::stop_token stop) {
    return callOnWorker(this, editWorker_, stop, [svgText, format, name, options](std::stop_token) {
        // The format is passed to the exporter as its raw value.
        return SVGCodeExporter::exportCode(svgText, rawValue(format), name, options);
    });
}

QFuture<PresetApplyResult> NativeStudioEngineBackend::applyPreset(const std::string& svgText, const PresetSpec& spec,
                                                                  std::stop_token stop) {
    return callOnWorker(this, editWorker_, stop,
                        [svgText, spec](std::stop_token) { return NativeExporters::applyPreset(svgText, spec); });
}

QFuture<CutReadyResponseDTO> NativeStudioEngineBackend::applyCutReady(const std::string& svgText, bool closeOpenPaths,
                                                                      double simplifyTolerance, bool stripBackground,
                                                                      bool expandStrokes, bool weldSameColor,
                                                                      bool knockoutOverlaps, bool outlineText,
                                                                      std::stop_token stop) {
    return callOnWorker(this, editWorker_, stop,
                        [=](std::stop_token) {
                            // Every cleanup option is forwarded as given; the response adds the
                            // fabrication audit before and after, and the counts of removed nodes
                            // and closed paths.
                            const CutReadyResult result = NativeExporters::prepareCutReadySVG(
                                svgText, closeOpenPaths, simplifyTolerance, stripBackground, expandStrokes,
                                weldSameColor, knockoutOverlaps, outlineText);
                            return CutReadyResponseDTO{result.svgText,
                                                       EngineRecords::mapInspection(result.inspection),
                                                       EngineRecords::mapAudit(result.before),
                                                       EngineRecords::mapAudit(result.after),
                                                       result.nodesRemoved,
                                                       result.pathsClosed};
                        });
}

}  // namespace qv::app
