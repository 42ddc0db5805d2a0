#pragma once
// The floating controls of a region re-trace over the canvas: while choosing ("Drag a rectangle
// ..." with Done), once a region is chosen (its size in source pixels with Accurate, Vurur Arizu
// and Cancel) and while it is re-traced (a spinner with Cancel). Built from the view model's
// region state alone.

#include <cstdint>
#include <utility>

#include "app/views/stage/material_panel.h"
#include "engine/vec_bridge/normalized_rect.h"

class QLabel;
class QPushButton;

namespace qv::app {

class BusySpinner;
class StudioViewModel;

// The region's size in whole source pixels of the selected session (the result's size, else the
// session's, else 1024 without a session), each side at least 1.
std::pair<std::int64_t, std::int64_t> regionPixelDimensions(const StudioViewModel& vm, const NormalizedRect& region);

class RegionRetraceHUD : public MaterialPanel {
    Q_OBJECT

  public:
    enum class State { none, selecting, selected, running };

    RegionRetraceHUD(StudioViewModel& vm, QWidget* parent = nullptr);

    static State stateFor(const StudioViewModel& vm);
    State state() const { return state_; }
    // Rebuilds the contents from the view model; `stageWidth` decides the "Drag to refine" hint.
    void refresh(double stageWidth);

  private:
    StudioViewModel& vm_;
    State state_ = State::none;
    BusySpinner* spinner_;
    QLabel* symbol_;
    QLabel* text_;
    QLabel* hint_;
    QWidget* divider_;
    QPushButton* accurate_;
    QPushButton* facetor_;
    QPushButton* cancelSelection_;
    QPushButton* cancelRetrace_;
    QPushButton* done_;
};

}  // namespace qv::app
