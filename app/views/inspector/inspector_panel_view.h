#pragma once
// The inspector: the right-hand column of the main window. A picker of its four tabs on top, then
// the edit view of the selected session's active candidate (the image size, Undo, Redo and Reset
// All, then the chosen tab), or a placeholder while there is nothing to edit: "Tracing in
// Progress", "Trace Failed", "Queued for Tracing" or "Inspector Idle".
//
// It follows the view model: every change it publishes is shown at once. The chosen tab is the
// view model's, so it stays across sessions; a tab's own state (an open form, an expanded list)
// lasts while the tab stays shown and starts afresh when another tab or a placeholder was shown.
// Enter activates the focused button, as Space does.

#include <QWidget>

#include "app/viewmodels/studio_view_model.h"

class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace qv::app {

namespace inspector {
class InspectorTabView;
class SegmentedControl;
class StatusPlaceholder;
}  // namespace inspector

class InspectorPanelView : public QWidget {
    Q_OBJECT

  public:
    // The main window builds it with the view model, which outlives it.
    explicit InspectorPanelView(StudioViewModel& vm, QWidget* parent = nullptr);

    // The tab shown (null on a placeholder) and the open reset confirmation (null when none).
    inspector::InspectorTabView* currentTab() const { return tab_; }
    QMessageBox* resetConfirmation() const { return resetConfirmation_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    enum class Content { none, edit, running, failed, queued, idle };

    void refresh();
    Content contentNow() const;
    void showContent(Content content);
    QWidget* makeEditView();
    void refreshHeader();
    void refreshTab();
    void refreshPlaceholder();
    void confirmReset();

    StudioViewModel& vm_;
    inspector::SegmentedControl* tabPicker_;
    QVBoxLayout* contentSlot_ = nullptr;
    // Set once the panel is built: palette changes before then have nothing to show again.
    bool built_ = false;
    Content content_ = Content::none;
    QWidget* contentWidget_ = nullptr;

    // The edit view's parts while it is shown.
    QLabel* sizeLabel_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
    QPushButton* reset_ = nullptr;
    QVBoxLayout* tabSlot_ = nullptr;
    inspector::InspectorTabView* tab_ = nullptr;
    InspectorTab shownTab_ = InspectorTab::layers;
    QMessageBox* resetConfirmation_ = nullptr;

    inspector::StatusPlaceholder* placeholder_ = nullptr;
};

}  // namespace qv::app
