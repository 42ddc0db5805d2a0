#pragma once
// What the stage's tests share: sessions and results to script, a canvas that records what the
// stage gives it, and finding a stage's controls by what they show.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "app/model/session_state.h"
#include "app/viewmodels/testing/recording_studio_view_model.h"
#include "app/views/stage/stage_canvas.h"

namespace qv::app::testing {

SessionItem sessionTitled(const std::string& title, TraceMode mode = TraceMode::automatic);
CandidateDTO candidateNamed(const std::string& name, double ssim, const std::string& svg = "<svg/>");
CompleteResultDTO resultOf(std::vector<CandidateDTO> candidates, const std::string& winnerName,
                           std::int64_t width = 1200, std::int64_t height = 800);
// The session with a result, its first candidate's state stored.
SessionItem finishedSession(const std::string& title, CompleteResultDTO result);

// Scripts the sessions, the first selected.
void showSessions(RecordingStudioViewModel& vm, std::vector<SessionItem> sessions);

class RecordingCanvas final : public StageCanvas {
  public:
    explicit RecordingCanvas(QWidget* parent);
    QWidget* widget() override { return widget_; }
    void setInputs(const CanvasInputs& inputs, CanvasCallbacks callbacks) override;
    void retryIfGivenUp() override { ++retries; }
    void setBackdropColour(const QColor& colour) override { backdrop = colour; }

    std::optional<CanvasInputs> lastInputs;
    CanvasCallbacks callbacks;
    int updates = 0;
    int retries = 0;
    QColor backdrop;

  private:
    QWidget* widget_;
};

// A factory whose canvas the test can reach once the stage made it.
StageCanvasFactory recordingCanvasFactory(RecordingCanvas** made);

// The visible button under `root` that shows `text` (or is named so); null when there is none.
QAbstractButton* visibleButton(QWidget* root, const QString& text);
// Every visible button's text (or accessible name), in the order the widgets were made.
std::vector<QString> visibleButtonTexts(QWidget* root);
// Turns the event loop until nothing is left in it.
void settleEvents();

}  // namespace qv::app::testing
