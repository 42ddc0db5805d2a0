#pragma once
// What a conversion returns: the summary every engine gives its front end, one
// scored candidate, everything one pipeline run produced, and the one-operation
// engine interface front ends convert through.

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/imaging/rgba_image.h"
#include "engine/pipeline/auto_router.h"
#include "engine/pipeline/native_engine_protocol.h"
#include "engine/pipeline/postprocess.h"
#include "engine/pipeline/preprocess.h"
#include "base/svg/svg_repair.h"

namespace qv {

struct NativeTraceResult {
    std::string svgText;
    std::string winnerName;
    NativeAccuracyMetrics metrics;
    double elapsedSeconds = 0;
    std::optional<RouteDecision> routeDecision;
};

struct NativeCandidateEvaluation {
    std::string name;
    CandidateSpec spec;
    RawDecodedCandidate rawCandidate;
    std::string svgText;
    RepairReport repairReport;
    PostprocessReport postprocessReport;
    NativeAccuracyMetrics metrics;
    std::optional<NativeAccuracyMetrics> rawMetrics;
    RGBAImage renderedRGBA;
};

struct NativePipelineResult {
    NativeTraceMode mode = NativeTraceMode::facetor;
    NativeCandidateEvaluation winner;
    std::vector<NativeCandidateEvaluation> candidates;  // evaluation order, not ranked
    RGBAImage origRGBA;
    CanvasGeometry geometry;
    double visionSeconds = 0;
    double decodeWallSeconds = 0;
    double totalSeconds = 0;
    double peakMemoryGB = 0;
    RGBAImage diffHeatmap;
    bool usedRecovery = false;
    std::vector<std::string> warnings;
    std::vector<std::string> timelapseSVGs;
    std::optional<RouteDecision> routeDecision;
};

// One conversion, blocking the calling thread; a triggered stop token ends the run
// with NativeRunCancelled.
class NativeVectorizationEngine {
  public:
    virtual ~NativeVectorizationEngine() = default;
    virtual NativeTraceResult trace(const NativeTraceRequest& request, std::stop_token stop) = 0;
};

}  // namespace qv
