#pragma once
// The cut optimisation options: five switches and a simplify tolerance, staged in the candidate's
// state (no undo step, no render) until the action button runs the cut-ready optimisation, which
// replaces the candidate's SVG as one undoable step. The button reads "Fix Issues & Optimize",
// "Simplify Paths (…)", "Apply Cut Optimization", "No Cut Issues Found", or shows the run's
// progress.

#include <array>

#include "app/views/inspector/inspector_tab_view.h"

class QLabel;
class QSlider;

namespace qv::app::inspector {

class BusyButton;
class DisclosureGroup;
class SteppedSliderBlock;
class SwitchToggle;

class CutOptimizationSection : public InspectorSection {
    Q_OBJECT

  public:
    explicit CutOptimizationSection(StudioViewModel& vm, QWidget* parent = nullptr);
    void present(const InspectorShown& shown) override;

    DisclosureGroup* options() const { return options_; }
    QSlider* toleranceSlider() const;
    QLabel* hint() const { return hint_; }
    BusyButton* actionButton() const { return action_; }
    // Auto-close, expand, weld, knockout, outline text, in their order on screen.
    const std::array<SwitchToggle*, 5>& switches() const { return switches_; }

  private:
    void stage(const std::function<void(const CandidateSessionState&)>& update);

    DisclosureGroup* options_;
    std::array<SwitchToggle*, 5> switches_{};
    SteppedSliderBlock* tolerance_;
    QLabel* hint_;
    BusyButton* action_;
};

}  // namespace qv::app::inspector
