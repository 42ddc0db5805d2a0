// The worker of the queue: one trace run from its start to its result, with the subject isolated
// first when asked, the engine's progress relayed into the live fields, and every late answer of
// a run that was stopped or replaced dropped by its run token.

#include <variant>

#include <QPointer>

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"
#include "base/strings/strings.h"

namespace qv::app {
namespace fs = std::filesystem;
namespace {

// The canvas redraws streamed SVG at most this often; every token still updates the counters.
constexpr auto kPartialSVGInterval = std::chrono::milliseconds(100);

}  // namespace

bool StudioViewModel::isCurrentRun(const QUuid& runToken) const {
    return in_->activeRunToken == runToken;
}

void StudioViewModel::startStreamingTrace(const QUuid& sessionID, const fs::path& url, TraceMode mode) {
    const QUuid runToken = QUuid::createUuid();
    in_->activeRunToken = runToken;
    // A fresh stop for this run; an earlier run's task has been ended or superseded already.
    in_->workerStop = std::stop_source();
    s_.errorBanner.reset();
    s_.isRunning = true;
    s_.activeSessionID = sessionID;
    s_.activeJobId.reset();
    s_.liveTokens = 0;
    s_.liveTPS = 0;
    s_.livePartialSVG.reset();
    s_.stageLabel = "Starting local CPU engine...";
    publish(Part::notices);
    publish(Part::runState);
    publish(Part::liveProgress);
    in_->services.traceClock->start();
    // The run goes on from the event loop, so that whoever started it finishes its own step first.
    QMetaObject::invokeMethod(
        this,
        [this, runToken, sessionID, url, mode] { isolateSubjectThenConvert(runToken, sessionID, url, mode); },
        Qt::QueuedConnection);
}

void StudioViewModel::isolateSubjectThenConvert(const QUuid& runToken, const QUuid& sessionID,
                                                const fs::path& url, TraceMode mode) {
    if (!isCurrentRun(runToken) || in_->workerStop.stop_requested())
        return;
    const SessionItem* session = sessionWithID(sessionID);
    if (!s_.autoVisionBGRemoval || session == nullptr || session->bgRemovedByVision) {
        convertForRun(runToken, sessionID, url, mode);
        return;
    }
    s_.stageLabel = "Isolating subject on-device\u2026";
    publish(Part::runState);
    auto isolated = in_->services.subjectIsolation->removeBackground(session->originalSourceURL,
                                                                     in_->workerStop.get_token());
    whenSettled(std::move(isolated), this, [this, runToken, sessionID, url, mode](Outcome<fs::path> outcome) {
        fs::path image = url;
        if (outcome.ok()) {
            if (!isCurrentRun(runToken) || in_->workerStop.stop_requested())
                return;
            if (SessionItem* found = sessionWithID(sessionID)) {
                found->sourceURL = *outcome.value;
                found->bgRemovedByVision = true;
                found->thumbnailData.reset();
                in_->services.thumbnails->invalidate(*outcome.value);
                publish(Part::sessions);
            }
            image = *outcome.value;
        }
        // A failed isolation is not reported: the queued image is traced as it is.
        if (!isCurrentRun(runToken))
            return;
        if (in_->workerStop.stop_requested()) {
            endRunAfterCancellation(runToken);
            return;
        }
        convertForRun(runToken, sessionID, image, mode);
    });
}

void StudioViewModel::convertForRun(const QUuid& runToken, const QUuid& sessionID, const fs::path& image,
                                    TraceMode mode) {
    const std::string precision = s_.modelsStatus ? s_.modelsStatus->activePrecision : std::string("q8");
    switch (mode) {
        case TraceMode::automatic:
            s_.stageLabel = "Analyzing image features (<20ms)...";
            break;
        case TraceMode::fast:
        case TraceMode::accurate:
            s_.stageLabel =
                "Preparing 2048\u00d72048 canvas (" +
                (s_.modelsStatus ? strings::toUpper(s_.modelsStatus->activePrecision) : std::string("Q8")) +
                " CPU)...";
            break;
        case TraceMode::facetor:
            s_.stageLabel = "Running native Ferrox Facetor...";
            break;
    }
    publish(Part::runState);
    QPointer<StudioViewModel> self(this);
    auto onProgress = [self, runToken, sessionID, mode, precision](const NativePipelineProgress& event) {
        if (self)
            self->runProgressArrived(event, runToken, sessionID, mode, precision);
    };
    auto converted = in_->services.engine->convert(image, mode, s_.colorSnapEnabled, std::nullopt,
                                                   StudioEngineBackend::kTraceTokenBudget,
                                                   std::move(onProgress), in_->workerStop.get_token());
    whenSettled(std::move(converted), this,
                [this, runToken, sessionID, mode](Outcome<CompleteResultDTO> outcome) {
                    // A run that was stopped or replaced: whoever ended it has moved the queue on.
                    if (!isCurrentRun(runToken))
                        return;
                    if (outcome.cancelled || in_->workerStop.stop_requested()) {
                        endRunAfterCancellation(runToken);
                        return;
                    }
                    if (outcome.ok()) {
                        applyCompletedResult(*outcome.value, sessionID, mode);
                        finishRunUI(std::nullopt, std::nullopt);
                    } else {
                        in_->services.engine->syncRuntimeState();
                        finishRunUI(outcome.error, sessionID);
                    }
                    processNextIfNeeded();
                });
}

// The run's own task was cancelled while it was still the current run (the app shutting down).
void StudioViewModel::endRunAfterCancellation(const QUuid& runToken) {
    if (!isCurrentRun(runToken))
        return;
    in_->services.engine->syncRuntimeState();
    finishRunUI(std::nullopt, std::nullopt);
    processNextIfNeeded();
}

void StudioViewModel::runProgressArrived(const NativePipelineProgress& event, const QUuid& runToken,
                                         const QUuid& sessionID, TraceMode mode,
                                         const std::string& capturedPrecision) {
    if (!s_.isRunning || !isCurrentRun(runToken) || s_.activeSessionID != sessionID)
        return;
    const std::string precision = s_.modelsStatus ? s_.modelsStatus->activePrecision : capturedPrecision;
    if (const auto* token = std::get_if<NativePipelineTokenEvent>(&event)) {
        in_->services.engine->updateModelLoaded(true, precision);
        s_.liveTokens = token->tokens;
        s_.liveTPS = token->tps;
        s_.stageLabel =
            mode == TraceMode::accurate ? "Decoding Best-of-3 on CPU..." : "Streaming vector paths...";
        publish(Part::runState);
        publish(Part::liveProgress);
        if (token->partialSVG)
            publishPartialSVG(*token->partialSVG);
        return;
    }
    const auto& stage = std::get<NativePipelineStageEvent>(event);
    s_.stageLabel = stage.message;
    publish(Part::runState);
    if ((mode == TraceMode::fast || mode == TraceMode::accurate) && stage.stage == "scoring")
        in_->services.engine->updateModelLoaded(true, precision);
}

// At most one partial SVG each interval reaches the canvas; one that comes sooner waits for the
// interval's end, replaced by any newer one meanwhile, so the last of a burst is always shown.
void StudioViewModel::publishPartialSVG(std::string partialSVG) {
    const auto now = in_->services.clock->now();
    const bool due = !in_->lastPartialPublished || now - *in_->lastPartialPublished >= kPartialSVGInterval;
    if (due && !in_->partialTimer) {
        in_->lastPartialPublished = now;
        s_.livePartialSVG = std::move(partialSVG);
        publish(Part::liveProgress);
        return;
    }
    in_->heldPartialSVG = std::move(partialSVG);
    if (in_->partialTimer)
        return;
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*in_->lastPartialPublished + kPartialSVGInterval - now);
    in_->partialTimer = in_->services.clock->startTimer(wait, [this] {
        in_->lastPartialPublished = in_->services.clock->now();
        s_.livePartialSVG = std::move(in_->heldPartialSVG);
        in_->heldPartialSVG.reset();
        publish(Part::liveProgress);
        in_->partialTimer.reset();
    });
}

}  // namespace qv::app
