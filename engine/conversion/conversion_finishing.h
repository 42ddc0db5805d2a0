#pragma once
// The finishing step of one conversion: what every face does after the engine has made its SVG,
// whoever ran the engine (this process's pipeline, a batch engine, a bridge's warm model). In
// order: the tracer retry of a poor model match, the colour edits, text recovery and outlining,
// a machine preset, then cut preparation and the rendered outputs. Nothing is written here.

#include <cstdint>
#include <string>
#include <vector>

#include "base/imaging/rgba_image.h"
#include "engine/conversion/conversion_options.h"
#include "engine/export/batch_artifact_renderer.h"
#include "engine/pipeline/run_results.h"

namespace qv::ConversionFinishing {

// The engine's result.
struct EngineResult {
    std::string svg;
    std::string winnerName;
    std::string modeUsed;  // as the face reports it
    NativeAccuracyMetrics metrics;
};

struct FinishedConversion {
    // After the retry, the edits, the text steps and the preset: what the outputs are rendered from.
    std::string svg;
    std::string winnerName;  // "facetor" after a retry
    std::string modeUsed;    // "facetor" after a retry
    NativeAccuracyMetrics metrics;  // the engine's or the retry's, not of the later steps
    std::string winnerSVG;          // the document the metrics describe, before the later steps
    bool fallbackUsed = false;
    std::vector<RenderedArtifact> artifacts;  // one per format of the options, in their order
    std::vector<std::uint8_t> presetArchive;  // the machine preset's bundle; empty without one
};

// `source` is the image the engine converted; `stem` names the outputs. Throws whatever a step
// throws. `onRendered` sees each output as soon as it is rendered (see renderArtifacts).
FinishedConversion finish(EngineResult converted, const RGBAImage& source, const std::string& stem,
                          const ConversionOptions& options,
                          const BatchArtifactRenderer::RenderedArtifactSink& onRendered = {});

// The last stage alone, for an SVG finished elsewhere: `formats` rendered from `svg` as the
// options render them (cut-prepared when asked and no machine preset has prepared the drawing,
// EPS in CMYK for the screen-print preset, separations with registration marks).
std::vector<RenderedArtifact> renderOutputs(const std::string& svg, const std::string& stem, std::int64_t origWidth,
                                            std::int64_t origHeight, const std::vector<BatchOutputFormat>& formats,
                                            const ConversionOptions& options,
                                            const BatchArtifactRenderer::RenderedArtifactSink& onRendered = {});

}  // namespace qv::ConversionFinishing
