#pragma once
// What every inspector tab is built on: the editable result the panel shows (read from the view
// model at each refresh, never kept), a scrolling column of sections, and the rule that a control
// shows the state it is bound to: after a user's action the tab shows the view model again, so a
// switch whose change waits for a confirmation stays where the state has it.

#include <functional>
#include <optional>
#include <vector>

#include <QScrollArea>
#include <QWidget>

#include "app/viewmodels/studio_view_model.h"

class QVBoxLayout;

namespace qv::app::inspector {

struct InspectorShown {
    const SessionItem& session;
    const CompleteResultDTO& result;
    const CandidateDTO& candidate;
    const CandidateSessionState& state;
};

// The selected session's editable result, or none (no session, result, candidate or state). The
// references hold until the view model's next change.
std::optional<InspectorShown> shownOf(const StudioViewModel& vm);

// A part of a tab. It shows what it is given and reports each user action, after which the tab
// shows the view model's state again.
class InspectorSection : public QWidget {
    Q_OBJECT

  public:
    explicit InspectorSection(StudioViewModel& vm, QWidget* parent = nullptr);
    virtual void present(const InspectorShown& shown) = 0;

  signals:
    void acted();

  protected:
    // Runs the user's action, then has the tab show the state again.
    void act(const std::function<void()>& action);
    StudioViewModel& vm_;
};

class InspectorTabView : public QScrollArea {
    Q_OBJECT

  public:
    explicit InspectorTabView(StudioViewModel& vm, QWidget* parent = nullptr);

    // Shows the view model's state; nothing without an editable result.
    void refresh();

  protected:
    // Adds a section to the column; a divider goes between sections.
    void addSection(InspectorSection* section);
    // Called before the sections are shown, with the same result.
    virtual void presentFrame(const InspectorShown&) {}

    StudioViewModel& vm_;

  private:
    QVBoxLayout* column_;
    std::vector<InspectorSection*> sections_;
};

// Makes Tab visit the focusable controls under `root` in the order their layouts place them:
// rows rebuilt after the rest would otherwise come last.
void chainTabOrder(QWidget* root);

}  // namespace qv::app::inspector
