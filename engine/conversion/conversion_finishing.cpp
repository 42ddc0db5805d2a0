#include "engine/conversion/conversion_finishing.h"

#include <utility>

#include "base/svg/svg_edit.h"
#include "engine/conversion/machine_presets.h"
#include "engine/export/native_exporters.h"
#include "engine/pipeline/scoring.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::ConversionFinishing {
namespace {

// The tracer retry's settings: the default set with one step less of path precision, which keeps
// curves smoother where a model result had matched poorly.
constexpr std::int64_t kRetryFilterSpeckle = 4;
constexpr std::int64_t kRetryColorPrecision = 6;
constexpr std::int64_t kRetryLayerDifference = 16;
constexpr std::int64_t kRetryPathPrecision = 2;

// ---- Tracer retry: a model result below the asked similarity gives way to the tracer, which is
// kept only when it scores strictly better overall.
FinishedConversion retryWithTracerIfPoor(EngineResult converted, const RGBAImage& source,
                                         const ConversionOptions& options) {
    FinishedConversion finished{std::move(converted.svg), std::move(converted.winnerName),
                                std::move(converted.modeUsed), converted.metrics};
    if (!options.autoFallback || !options.minSSIM || options.mode == NativeTraceMode::facetor ||
        !(finished.metrics.ssim < *options.minSSIM))
        return finished;
    std::string traced = FerroxVecBridge::traceFacetor(source.pixels, source.width, source.height, kRetryFilterSpeckle,
                                                       kRetryColorPrecision, kRetryLayerDifference, kRetryPathPrecision);
    const NativeAccuracyMetrics scored =
        Scoring::scoreSVG(traced, source, Scoring::kEvalSize, Scoring::kAlphaWeight).metrics;
    if (!(scored.composite > finished.metrics.composite))
        return finished;
    finished.svg = std::move(traced);
    finished.winnerName = finished.modeUsed = "facetor";
    finished.metrics = scored;
    finished.fallbackUsed = true;
    return finished;
}

// ---- Colour edits: palette, colour limit, currentColor and, as the options say, the background.
bool restripsBackground(const ConversionOptions& options, bool retried) {
    if (!options.stripBackground)
        return false;
    switch (options.backgroundRestrip) {
        case BackgroundRestrip::afterTracerRetry: return retried;
        case BackgroundRestrip::always: return true;
        case BackgroundRestrip::never: return false;
    }
    return false;
}

std::string applyColourEdits(const std::string& svg, const ConversionOptions& options, bool retried) {
    if (!options.palette && !options.maxColors && !options.monochromeCurrentColor &&
        !restripsBackground(options, retried))
        return svg;
    SVGEdit::SVGEdits edits;
    if (options.backgroundRestrip != BackgroundRestrip::never)
        edits.stripBackground = options.stripBackground;
    edits.targetPalette = options.palette;
    edits.maxColors = options.maxColors;
    edits.monochromeCurrentColor = options.monochromeCurrentColor;
    return SVGEdit::applySVGEdits(svg, edits);
}

// ---- Text: recovery first, so that outlining turns the text it recovered into paths.
std::string applyTextSteps(std::string svg, const ConversionOptions& options, const RGBAImage& source) {
    if (options.retype)
        svg = NativeExporters::retypeSVG(svg, source).svgText;
    if (options.outlineText)
        svg = NativeExporters::outlineText(svg).svgText;
    return svg;
}

// ---- Machine preset: its physical size is the job's width in the job's units, else the
// preset's own default in the units its machine works in.
PresetSpec presetSpec(const std::string& presetID, const ConversionOptions& options) {
    PresetSpec spec;
    spec.presetId = presetID;
    spec.physicalWidth = options.presetPhysicalWidth ? options.presetPhysicalWidth : options.dxfOptions.physicalWidth;
    spec.units = options.presetUnits.value_or(spec.physicalWidth ? options.dxfOptions.units
                                                                 : presetDefaultUnits(presetID));
    spec.maxColors = options.maxColors;
    spec.stripBackground = options.stripBackground;
    spec.includeUnderbase = options.presetIncludeUnderbase;
    spec.chokePt = options.presetChokePt;
    spec.trapPt = options.presetTrapPt;
    spec.includeRegistrationMarks = options.presetRegistrationMarks;
    spec.variant = options.presetVariant;
    return spec;
}

// ---- Outputs: the cut options of the job, or none for a preview rendered as its preset left it.
FabricationOptions cutOptions(const ConversionOptions& options, bool machinePreset) {
    FabricationOptions cut;
    if (machinePreset && options.presetPreviewAsIs)
        return cut;
    cut.closeOpenPaths = true;
    cut.simplifyTolerance = options.simplifyTolerance.value_or(0);
    cut.stripBackground = options.stripBackground.value_or(false);
    cut.expandStrokes = options.expandStrokes;
    cut.weldSameColor = options.weldSameColor;
    cut.knockoutOverlaps = options.knockoutOverlaps;
    cut.normalizeViewbox = true;
    cut.outlineText = false;
    return cut;
}

}  // namespace

FinishedConversion finish(EngineResult converted, const RGBAImage& source, const std::string& stem,
                          const ConversionOptions& options,
                          const BatchArtifactRenderer::RenderedArtifactSink& onRendered) {
    FinishedConversion finished = retryWithTracerIfPoor(std::move(converted), source, options);
    finished.winnerSVG = finished.svg;
    finished.svg = applyColourEdits(finished.svg, options, finished.fallbackUsed);
    finished.svg = applyTextSteps(std::move(finished.svg), options, source);
    if (const std::string presetID = normalisedPresetID(options); isMachinePresetID(presetID)) {
        PresetApplyResult applied = NativeExporters::applyPreset(finished.svg, presetSpec(presetID, options));
        finished.svg = std::move(applied.bundle.previewSvg);
        finished.presetArchive = std::move(applied.zipData);
    }
    finished.artifacts =
        renderOutputs(finished.svg, stem, source.width, source.height, options.formats, options, onRendered);
    return finished;
}

std::vector<RenderedArtifact> renderOutputs(const std::string& svg, const std::string& stem, std::int64_t origWidth,
                                            std::int64_t origHeight, const std::vector<BatchOutputFormat>& formats,
                                            const ConversionOptions& options,
                                            const BatchArtifactRenderer::RenderedArtifactSink& onRendered) {
    // A machine preset has prepared the drawing for its machine already.
    const bool machinePreset = isMachinePresetID(normalisedPresetID(options));
    return BatchArtifactRenderer::renderArtifacts(svg, stem, origWidth, origHeight, formats,
                                                  options.cutReady && !machinePreset, cutOptions(options, machinePreset),
                                                  options.dxfOptions, EPSExportOptions{printsInCMYK(options)},
                                                  /*includeRegMarks=*/true, onRendered);
}

}  // namespace qv::ConversionFinishing
