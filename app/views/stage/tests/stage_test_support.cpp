/*
 * Builds the fixtures the stage tests share and the probes they run on live widgets.
 * sessionTitled, candidateNamed and resultOf make plain values with fixed sizes and metrics.
 * finishedSession joins such values into a session that carries a result, and showSessions hands
 * sessions to the recording view model. RecordingCanvas and its factory let a test keep hold of
 * the canvas the stage builds and read what was pushed into it. The button lookups and
 * settleEvents work on real Qt widgets and the running event loop.
 */
#include "app/views/stage/tests/stage_test_support.h"

#include <QApplication>
#include <QEventLoop>

namespace qv::app::testing {

SessionItem sessionTitled(const std::string& title, TraceMode mode) {
    SessionItem session;
    // Each call gets a fresh id, so two sessions with the same title stay distinct and selection
    // by id can tell them apart.
    session.id = QUuid::createUuid();
    session.title = title;
    session.mode = mode;
    session.origWidth = 640;
    session.origHeight = 480;
    return session;
}

CandidateDTO candidateNamed(const std::string& name, double ssim, const std::string& svg) {
    CandidateDTO candidate;
    candidate.name = name;
    candidate.svgText = svg;
    candidate.metrics.ssim = ssim;
    // Every metric but SSIM is fixed, so tests tell candidates apart only by name, SVG and the
    // match they want shown.
    candidate.metrics.edgeIoU = 0.5;
    candidate.metrics.byteSize = 4200;
    candidate.metrics.elementCount = 12;
    return candidate;
}

CompleteResultDTO resultOf(std::vector<CandidateDTO> candidates, const std::string& winnerName, std::int64_t width,
                           std::int64_t height) {
    CompleteResultDTO result;
    result.jobId = "job";
    result.winnerName = winnerName;
    result.candidates = std::move(candidates);
    result.origWidth = width;
    result.origHeight = height;
    result.origPngB64 = "T1JJRw==";
    result.diffPngB64 = "RElGRg==";
    result.totalS = 1.5;
    return result;
}

SessionItem finishedSession(const std::string& title, CompleteResultDTO result) {
    SessionItem session = sessionTitled(title);
    CandidateSessionState state;
    // The result must hold at least one candidate. The first one is read here, before the result
    // is moved into the session, and only that candidate's state is stored, keyed by its name.
    state.baseSvgText = result.candidates.front().svgText;
    state.editedSvgText = state.baseSvgText;
    state.metrics = result.candidates.front().metrics;
    session.candidateStates[result.candidates.front().name] = state;
    session.result = std::move(result);
    return session;
}

void showSessions(RecordingStudioViewModel& vm, std::vector<SessionItem> sessions) {
    vm.script([&](StudioViewState& s) {
        s.sessions = std::move(sessions);
        // An empty list leaves nothing selected instead of reading front() of an empty vector.
        s.selectedSessionID = s.sessions.empty() ? std::nullopt : std::optional(s.sessions.front().id);
    });
}

RecordingCanvas::RecordingCanvas(QWidget* parent) : widget_(new QWidget(parent)) {
    widget_->setObjectName(QStringLiteral("recordingCanvas"));
}

void RecordingCanvas::setInputs(const CanvasInputs& inputs, CanvasCallbacks given) {
    lastInputs = inputs;
    callbacks = std::move(given);
    // Counts every push, so a test can tell how often the stage re-sent its inputs.
    ++updates;
}

StageCanvasFactory recordingCanvasFactory(RecordingCanvas** made) {
    return [made](QWidget* parent) {
        auto canvas = std::make_unique<RecordingCanvas>(parent);
        *made = canvas.get();
        return canvas;
    };
}

namespace {

QString shownText(const QAbstractButton* button) {
    // Icon-only buttons carry no text, so their accessible name is reported instead.
    return button->text().isEmpty() ? button->accessibleName() : button->text();
}

}  // namespace

QAbstractButton* visibleButton(QWidget* root, const QString& text) {
    // Visibility is judged against the top-level window, so a button under any hidden ancestor is
    // skipped. The first match in findChildren order wins.
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(root->window()) && (button->text() == text || button->accessibleName() == text))
            return button;
    return nullptr;
}

std::vector<QString> visibleButtonTexts(QWidget* root) {
    std::vector<QString> texts;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(root->window()))
            texts.push_back(shownText(button));
    return texts;
}

void settleEvents() {
    // Runs five passes, each handling pending events for at most 20 ms, so queued work such as
    // deferred layouts gets a chance to run.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace qv::app::testing
