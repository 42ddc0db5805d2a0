#pragma once
// What the stage decides from the view model alone, on every change: which stage the selected
// session's state asks for, which banners show and with what values, and what the web canvas is
// given. Nothing here keeps state.

#include <optional>

#include "app/views/canvas_payloads.h"

namespace qv::app {

class StudioViewModel;
struct SessionItem;

enum class StageKind {
    onboarding,  // no session selected
    running,     // being traced: the canvas with the partial drawing, or the streaming card
    failed,      // no result, an error
    queued,      // no result, waiting in the queue
    stopped,     // no result, no error, not traced and not queued: its trace was stopped
    completed,   // a result: the canvas, or the code view over it
};

StageKind stageKindFor(const StudioViewModel& vm);

// The selected session while the missing-model banner shows for it.
const SessionItem* missingModelBannerSession(const StudioViewModel& vm);
// The selected session while the QA banner shows for it: marked for review, finished, not
// dismissed, and no trace running.
const SessionItem* qaBannerSession(const StudioViewModel& vm);
// The match the QA banner reports, 0 to 1: the shown candidate's, else the winner's, else 0
// (a result without a winner never reads as a perfect match).
double qaBannerMatch(const StudioViewModel& vm, const SessionItem& session);
// The gate in whole percent, halves away from zero.
int qaThresholdPercent(double qaMinSSIM);

// The web canvas's inputs: the backdrop resolved, never automatic.
CanvasInputs canvasInputsFor(const StudioViewModel& vm);

// The stage's measured width: a new width counts only when positive and more than two points
// from the last one taken.
class StageWidthTracker {
  public:
    static constexpr double kInitialWidth = 760;

    // True when the width was taken.
    bool take(double measured);
    double width() const { return width_; }

  private:
    double width_ = kInitialWidth;
};

}  // namespace qv::app
