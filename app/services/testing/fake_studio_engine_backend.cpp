/*
 * Implements the fake engine backend, whose calls start nothing and only record and answer.
 * Synchronous methods push their arguments onto public vectors or bump counters, then return a
 * field the test set. Each asynchronous method packs its arguments, in parameter order, into the
 * matching call struct and passes it to that operation's ScriptedOperation::answer, returning the
 * future unchanged. setState and setBridge are the only methods here that emit signals. The two
 * static helpers build preludes that replay fixed events through the callback the recorded call
 * carries.
 */
#include "app/services/testing/fake_studio_engine_backend.h"

#include "base/strings/strings.h"

namespace qv::app::testing {

void FakeStudioEngineBackend::setState(EngineState state) {
    // Compared before the move below, because `state` is moved-from afterwards; written as !(==)
    // so EngineState needs only operator==.
    const bool changedValue = !(state == state_);
    state_ = std::move(state);
    if (changedValue)
        emit stateChanged();
    // changed() fires even for an equal value, so setting the same state twice gives two changed()
    // and one stateChanged().
    emit changed();
}

// Replaces both values together and emits only changed(), never stateChanged(); an empty port is
// stored and handed back by bridgePort() as it is.
void FakeStudioEngineBackend::setBridge(std::optional<std::uint16_t> port, std::string token) {
    bridgePort_ = port;
    bridgeToken_ = std::move(token);
    emit changed();
}

ScriptedOperation<ConvertCall, CompleteResultDTO>::Prelude FakeStudioEngineBackend::reporting(
    std::vector<NativePipelineProgress> events) {
    // Runs once per queued answer, inside answer(), before the future settles. Example:
    // conversions.queueResult(result, reporting({a, b})) makes the next convert() call
    // onProgress(a), then onProgress(b), then return an already finished future. A call made
    // without a callback drops the events silently.
    return [events = std::move(events)](ConvertCall& call) {
        if (call.onProgress)
            for (const auto& event : events) call.onProgress(event);
    };
}

ScriptedOperation<DownloadCall, void>::Prelude FakeStudioEngineBackend::streaming(
    std::vector<ModelDownloadStreamEvent> events) {
    // Same pattern for downloads: every event reaches onEvent before the void future finishes, so
    // a caller sees the whole stream before completion.
    return [events = std::move(events)](DownloadCall& call) {
        if (call.onEvent)
            for (const auto& event : events) call.onEvent(event);
    };
}

void FakeStudioEngineBackend::startIfNeeded(std::optional<bool> allowFigmaLoopback) {
    // Only recorded; the published state stays as it is until the test calls setState().
    startIfNeededCalls.push_back(allowFigmaLoopback);
}

void FakeStudioEngineBackend::restart() {
    ++restartCalls;
}

void FakeStudioEngineBackend::shutdown() {
    ++shutdownCalls;
}

void FakeStudioEngineBackend::syncRuntimeState() {
    ++syncRuntimeStateCalls;
}

void FakeStudioEngineBackend::updateModelLoaded(bool modelLoaded, const std::string& precision) {
    updateModelLoadedCalls.emplace_back(modelLoaded, precision);
}

// Example: with figmaLoopbackInForce = false, setFigmaLoopback(true) records true and returns
// false; with it unset, the call returns true.
bool FakeStudioEngineBackend::setFigmaLoopback(bool allow) {
    setFigmaLoopbackCalls.push_back(allow);
    return figmaLoopbackInForce.value_or(allow);
}

BridgeStatusDTO FakeStudioEngineBackend::bridgeStatus() const {
    // Increments a mutable counter, because the override is const but the call must still be
    // counted.
    ++bridgeStatusCalls;
    return bridgeStatusAnswer;
}

QFuture<BridgeStatusDTO> FakeStudioEngineBackend::testLiveBridgeHTTP() {
    // NoArgumentsCall is empty, so liveBridgeTests.calls gains one empty entry per call and its
    // size counts the calls.
    return liveBridgeTests.answer({});
}

std::optional<std::filesystem::path> FakeStudioEngineBackend::resolveIntegrationDirectory(
    const std::string& name) const {
    // Exact lookup in a std::map, so the name must match a key character for character; an unknown
    // name gives nullopt.
    const auto found = integrationDirectories.find(name);
    if (found == integrationDirectories.end())
        return std::nullopt;
    return found->second;
}

QFuture<CompleteResultDTO> FakeStudioEngineBackend::convert(const std::filesystem::path& imageURL, TraceMode mode,
                                                            bool colorSnap, std::optional<bool> stripBackground,
                                                            std::int64_t maxTokens,
                                                            NativePipelineProgressCallback onProgress,
                                                            std::stop_token stop) {
    // onProgress is moved into the recorded call, so a prelude or a test using pendingCall() can
    // report progress later; the stop token is only stored.
    return conversions.answer({imageURL, mode, colorSnap, stripBackground, maxTokens, std::move(onProgress), stop});
}

QFuture<ApplyEditsResponse> FakeStudioEngineBackend::applyEdits(const std::optional<std::string>& jobID,
                                                                const std::string& svgText, const SVGEdit::SVGEdits& edits,
                                                                std::stop_token stop) {
    // this-> picks the member script, because the parameter `edits` hides it.
    return this->edits.answer({jobID, svgText, edits, stop});
}

QFuture<FabricationAuditDTO> FakeStudioEngineBackend::preflightSVG(const std::string& svgText, std::stop_token stop) {
    // preflightSVG takes no job, so its SVGTextCall always records jobID as nullopt; outlines
    // shares the struct but records the caller's jobID.
    return preflights.answer({std::nullopt, svgText, stop});
}

QFuture<RetypeOutcome> FakeStudioEngineBackend::runLocalRetype(
    const std::optional<std::string>& jobID, const std::optional<std::filesystem::path>& sourceImageURL,
    const std::string& svgText, std::stop_token stop) {
    return retypes.answer({jobID, sourceImageURL, svgText, stop});
}

QFuture<OutlineOutcome> FakeStudioEngineBackend::outlineAllText(const std::optional<std::string>& jobID,
                                                                const std::string& svgText, std::stop_token stop) {
    return outlines.answer({jobID, svgText, stop});
}

QFuture<RegionRetraceOutcome> FakeStudioEngineBackend::retraceRegion(
    const std::optional<std::string>& jobID, const std::optional<std::filesystem::path>& sourceImageURL,
    const std::string& parentSVG, const NormalizedRect& bboxNorm, TraceMode mode, bool colorSnap,
    std::stop_token stop) {
    return regionRetraces.answer({jobID, sourceImageURL, parentSVG, bboxNorm, mode, colorSnap, stop});
}

QFuture<std::vector<std::uint8_t>> FakeStudioEngineBackend::buildTimelapseGIF(const std::string& jobID,
                                                                             std::stop_token stop) {
    return timelapses.answer({jobID, stop});
}

QFuture<std::vector<std::uint8_t>> FakeStudioEngineBackend::exportPNG(const std::string& svgText, std::int64_t width,
                                                                     std::int64_t height, std::stop_token stop) {
    return pngExports.answer({svgText, width, height, stop});
}

QFuture<std::vector<std::uint8_t>> FakeStudioEngineBackend::exportDXF(const std::string& svgText,
                                                                     const DXFExportOptions& options,
                                                                     std::stop_token stop) {
    return dxfExports.answer({svgText, options, stop});
}

QFuture<std::vector<std::uint8_t>> FakeStudioEngineBackend::exportEPS(const std::string& svgText,
                                                                     const EPSExportOptions& options,
                                                                     std::stop_token stop) {
    return epsExports.answer({svgText, options, stop});
}

QFuture<std::vector<std::uint8_t>> FakeStudioEngineBackend::exportSeparationsZIP(const std::string& svgText,
                                                                                bool includeRegistrationMarks,
                                                                                std::stop_token stop) {
    return separationExports.answer({svgText, includeRegistrationMarks, stop});
}

QFuture<NativeExportCodeResponse> FakeStudioEngineBackend::exportCode(const std::string& svgText,
                                                                      CodeExportFormat format, const std::string& name,
                                                                      const SVGCodeExportOptions& options,
                                                                      std::stop_token stop) {
    return codeExports.answer({svgText, format, name, options, stop});
}

QFuture<PresetApplyResult> FakeStudioEngineBackend::applyPreset(const std::string& svgText, const PresetSpec& spec,
                                                                std::stop_token stop) {
    return presets.answer({svgText, spec, stop});
}

QFuture<CutReadyResponseDTO> FakeStudioEngineBackend::applyCutReady(const std::string& svgText, bool closeOpenPaths,
                                                                    double simplifyTolerance, bool stripBackground,
                                                                    bool expandStrokes, bool weldSameColor,
                                                                    bool knockoutOverlaps, bool outlineText,
                                                                    std::stop_token stop) {
    // Fields follow the parameter order exactly; the test reads each flag on cutReadyPasses.calls
    // by name.
    return cutReadyPasses.answer({svgText, closeOpenPaths, simplifyTolerance, stripBackground, expandStrokes,
                                  weldSameColor, knockoutOverlaps, outlineText, stop});
}

QFuture<ModelsStatusDTO> FakeStudioEngineBackend::modelsStatus() {
    return statusRequests.answer({});
}

QFuture<ModelsStatusDTO> FakeStudioEngineBackend::switchModelPrecision(const std::string& precision) {
    // Precision switches and weight deletions both record only the precision string, and each has
    // its own script.
    return precisionSwitches.answer({precision});
}

QFuture<ModelsStatusDTO> FakeStudioEngineBackend::deleteModelWeights(const std::string& precision) {
    return weightDeletions.answer({precision});
}

QFuture<void> FakeStudioEngineBackend::downloadModelStream(const std::string& precision,
                                                           ModelDownloadEventCallback onEvent, std::stop_token stop) {
    // onEvent is moved in so streaming() or the test can push events through it while the download
    // is pending or before it settles.
    return downloads.answer({precision, std::move(onEvent), stop});
}

std::filesystem::path FakeStudioEngineBackend::cacheDirectoryURL(const std::string& precision) const {
    // Recorded through a mutable vector, because this override is const.
    cacheDirectoryCalls.push_back(precision);
    // The compare is case-insensitive, and every value other than bf16 lands in q8. Example: with
    // the default cacheRoot, "BF16" gives "/nonexistent/hub-cache/models--bf16", while "q8", "" or
    // "fp32" give ".../models--q8".
    return cacheRoot / (strings::toLower(precision) == "bf16" ? "models--bf16" : "models--q8");
}

}  // namespace qv::app::testing
