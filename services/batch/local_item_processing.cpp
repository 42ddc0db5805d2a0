#include "services/batch/local_item_processing.h"

#include <nlohmann/json.hpp>

#include "services/batch/batch_artifact_renderer.h"
#include "services/batch/machine_presets.h"
#include "engine/export/native_exporters.h"
#include "base/files/atomic_file.h"
#include "base/files/text_file.h"
#include "base/imaging/image_codec.h"
#include "engine/pipeline/scoring.h"
#include "base/svg/svg_edit.h"
#include "base/strings/strings.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::BatchRunner {
namespace {

// The tracer retry's settings: the default set with one step less of path precision, which keeps
// curves smoother where a model result had matched poorly.
constexpr std::int64_t kRetryFilterSpeckle = 4;
constexpr std::int64_t kRetryColorPrecision = 6;
constexpr std::int64_t kRetryLayerDifference = 16;
constexpr std::int64_t kRetryPathPrecision = 2;
// Presets whose machines work in millimetres; the others size in inches.
constexpr std::string_view kMillimetrePresets[] = {"lightburn_laser", "journal_patent"};

struct Converted {
    std::string svg;
    std::string winnerName;
    NativeAccuracyMetrics metrics;
    std::string modeUsed;
    bool fallbackUsed = false;
};

Converted convert(const BatchDiscoveredFile& item, const BatchJobOptions& options, NativeVectorizationEngine& engine,
                  std::stop_token stop) {
    const NativeTraceRequest request(item.inputURL, options.mode, options.colorSnap, options.stripBackground,
                                     options.maxTokens);
    NativeTraceResult result = engine.trace(request, stop);
    return {std::move(result.svgText), std::move(result.winnerName), result.metrics,
            std::string(rawValue(options.mode)), false};
}

// A poor model match is retried with the tracer, which is kept only when it scores strictly better.
Converted retryWithTracerIfPoor(Converted converted, const BatchJobOptions& options, const RGBAImage& image) {
    if (!options.autoFallback || !options.minSSIM || options.mode == NativeTraceMode::facetor ||
        !(converted.metrics.ssim < *options.minSSIM))
        return converted;
    std::string traced = FerroxVecBridge::traceFacetor(image.pixels, image.width, image.height, kRetryFilterSpeckle,
                                                       kRetryColorPrecision, kRetryLayerDifference, kRetryPathPrecision);
    const NativeAccuracyMetrics scored =
        Scoring::scoreSVG(traced, image, Scoring::kEvalSize, Scoring::kAlphaWeight).metrics;
    if (!(scored.composite > converted.metrics.composite))
        return converted;
    return {std::move(traced), "facetor", scored, "facetor", true};
}

std::string applyColorEdits(const std::string& svg, const BatchJobOptions& options, bool retried) {
    if (!options.palette && !options.maxColors && !options.monochromeCurrentColor &&
        !(options.stripBackground && retried))
        return svg;
    SVGEdit::SVGEdits edits;
    edits.stripBackground = options.stripBackground;
    edits.targetPalette = options.palette;
    edits.maxColors = options.maxColors;
    edits.monochromeCurrentColor = options.monochromeCurrentColor;
    return SVGEdit::applySVGEdits(svg, edits);
}

std::string presetUnits(const std::string& presetID, const BatchJobOptions& options) {
    if (options.dxfOptions.physicalWidth)
        return options.dxfOptions.units;
    for (const std::string_view millimetres : kMillimetrePresets)
        if (presetID == millimetres)
            return "mm";
    return "in";
}

std::string applyPreset(const std::string& svg, const std::string& presetID, const BatchJobOptions& options) {
    PresetSpec spec;
    spec.presetId = presetID;
    spec.physicalWidth = options.dxfOptions.physicalWidth;
    spec.units = presetUnits(presetID, options);
    spec.maxColors = options.maxColors;
    spec.stripBackground = options.stripBackground;
    spec.includeUnderbase = options.presetIncludeUnderbase;
    spec.chokePt = 0.5;
    spec.trapPt = 0.0;
    spec.includeRegistrationMarks = true;
    spec.variant = options.presetVariant;
    return NativeExporters::applyPreset(svg, spec).bundle.previewSvg;
}

// The trimmed, lower-cased preset id; "" when the job names none.
std::string normalisedPresetID(const BatchJobOptions& options) {
    return options.presetID ? strings::toLower(strings::trim(*options.presetID)) : std::string();
}

}  // namespace

LocalItemOutcome processLocally(const BatchDiscoveredFile& item, const BatchJobOptions& options,
                                NativeVectorizationEngine& engine, std::stop_token stop,
                                const BatchArtifactRenderer::RenderedArtifactSink& onRendered) {
    const RGBAImage image = ImageCodec::loadStraightRGBA(item.inputURL);
    Converted converted = retryWithTracerIfPoor(convert(item, options, engine, stop), options, image);
    std::string svg = applyColorEdits(converted.svg, options, converted.fallbackUsed);
    if (options.retype)
        svg = NativeExporters::retypeSVG(svg, image).svgText;
    if (options.outlineText)
        svg = NativeExporters::outlineText(svg).svgText;
    const std::string presetID = normalisedPresetID(options);
    if (isMachinePresetID(presetID))
        svg = applyPreset(svg, presetID, options);
    return {renderJobArtifacts(svg, item.stem, image.width, image.height, options.formats, options, onRendered),
            converted.metrics, std::move(converted.winnerName), std::move(converted.modeUsed),
            converted.fallbackUsed};
}

std::vector<RenderedArtifact> renderJobArtifacts(const std::string& svg, const std::string& stem,
                                                 std::int64_t origWidth, std::int64_t origHeight,
                                                 const std::vector<BatchOutputFormat>& formats,
                                                 const BatchJobOptions& options,
                                                 const BatchArtifactRenderer::RenderedArtifactSink& onRendered) {
    const std::string presetID = normalisedPresetID(options);
    FabricationOptions cut;
    cut.closeOpenPaths = true;
    cut.simplifyTolerance = options.simplifyTolerance;
    cut.stripBackground = options.stripBackground.value_or(false);
    cut.expandStrokes = options.expandStrokes;
    cut.weldSameColor = options.weldSameColor;
    cut.knockoutOverlaps = options.knockoutOverlaps;
    cut.normalizeViewbox = true;
    cut.outlineText = false;
    EPSExportOptions eps = options.epsOptions;
    if (presetID == "screenprint_dtf")
        eps.cmyk = true;
    // A machine preset has prepared the drawing for its machine already.
    const bool cutReady = options.cutReady && !isMachinePresetID(presetID);
    return BatchArtifactRenderer::renderArtifacts(svg, stem, origWidth, origHeight, formats, cutReady, cut,
                                                  options.dxfOptions, eps, /*includeRegMarks=*/true, onRendered);
}

bool saveCache(const BatchCache& cache, const std::filesystem::path& file) {
    // The run made the output folder; one that is gone again is not brought back for the cache.
    std::error_code error;
    if (!std::filesystem::is_directory(file.parent_path(), error))
        return false;
    try {
        Files::writeFileAtomically(file, encodeBatchFile(nlohmann::json(cache)));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

BatchCache loadCache(const std::filesystem::path& file) {
    try {
        return nlohmann::json::parse(Files::readTextFile(file)).get<BatchCache>();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace qv::BatchRunner
