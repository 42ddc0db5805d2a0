#pragma once
// The studio's main window: the toolbar over three columns (the history, the canvas stage and the
// inspector), the drop target for files, folders and image data anywhere on the window (the web
// canvas too), and the confirmation before a trace-mode change throws manual edits away. It keeps
// no conversion state: everything it shows is the view model's, every action one of its
// operations. The app shell puts its menu bar on it (menuBar()) and shows it.
//
//     MainWindowView window(vm);
//     window.show();

#include <optional>

#include <QMainWindow>

#include "app/views/stage/stage_canvas.h"

class QMessageBox;
class QSplitter;
class QVariantAnimation;

namespace qv::app {

class CanvasStageView;
class HistorySidebarView;
class InspectorPanelView;
class MainToolbar;
class StudioViewModel;

class MainWindowView : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr int kDefaultWidth = 1320;
    static constexpr int kDefaultHeight = 800;
    static constexpr int kMinimumWidth = 880;
    static constexpr int kMinimumHeight = 620;
    static constexpr int kInspectorMinimumWidth = 272;
    static constexpr int kInspectorIdealWidth = 294;
    static constexpr int kInspectorMaximumWidth = 340;
    // The inspector column slides in and out this fast, eased out.
    static constexpr int kInspectorSlideMs = 160;

    // The view model outlives the window. Registers the window as the view model's main window.
    explicit MainWindowView(StudioViewModel& viewModel, QWidget* parent = nullptr);
    // The same with the stage on another canvas (tests record what the canvas is given).
    MainWindowView(StudioViewModel& viewModel, StageCanvasFactory canvasFactory, QWidget* parent = nullptr);
    ~MainWindowView() override;

    MainToolbar* toolbar() const { return toolbar_; }
    HistorySidebarView* sidebar() const { return sidebar_; }
    CanvasStageView* stage() const { return stage_; }
    InspectorPanelView* inspector() const { return inspector_; }
    QSplitter* columns() const { return columns_; }
    // The open mode-switch confirmation; null when none.
    QMessageBox* modeSwitchAlert() const { return modeSwitchAlert_; }
    // Every widget Tab reaches, in order: toolbar, history, canvas, inspector.
    QList<QWidget*> tabOrder() const;

  protected:
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void refresh();
    void presentModeSwitchAlert();
    // Slides the inspector column in or out (at once with reduced motion or while hidden).
    void showInspectorColumn(bool shown);
    void setInspectorColumnWidth(int width);
    void inspectorSlideEnded();

    StudioViewModel& vm_;
    MainToolbar* toolbar_;
    QSplitter* columns_;
    HistorySidebarView* sidebar_;
    CanvasStageView* stage_;
    InspectorPanelView* inspector_;
    QMessageBox* modeSwitchAlert_ = nullptr;
    QVariantAnimation* inspectorSlide_;
    bool inspectorShown_ = true;
};

// "Re-trace in <mode> mode?"; "Re-trace image?" while none is pending.
QString modeSwitchAlertTitle(const std::optional<TraceMode>& pending);

}  // namespace qv::app
