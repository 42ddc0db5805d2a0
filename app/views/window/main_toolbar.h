#pragma once
// The main window's toolbar: Open, Capture and the trace-mode picker on the left; the canvas
// display-mode picker in the centre; the region tool, Copy for Figma, the export menu and the
// inspector toggle on the right. Every control shows the view model's state and calls one of its
// operations; the help texts name the Ctrl shortcuts the app's menu commands bind.

#include <QToolBar>

#include "app/model/interface_enums.h"

class QComboBox;
class QGraphicsOpacityEffect;
class QMenu;
class QPushButton;
class QToolButton;

namespace qv::app {

namespace inspector {
class SegmentedControl;
}

class StudioViewModel;

class MainToolbar : public QToolBar {
    Q_OBJECT

  public:
    explicit MainToolbar(StudioViewModel& vm, QWidget* parent = nullptr);

    QToolButton* openButton() const { return open_; }
    QToolButton* captureButton() const { return capture_; }
    QComboBox* modePicker() const { return modePicker_; }
    inspector::SegmentedControl* displayModePicker() const { return displayMode_; }
    QToolButton* regionToggle() const { return region_; }
    QPushButton* copyForFigmaButton() const { return copy_; }
    QToolButton* exportButton() const { return export_; }
    QMenu* exportMenu() const { return exportMenu_; }
    QToolButton* inspectorToggle() const { return inspector_; }
    // The controls in their order, for the window's focus order.
    QList<QWidget*> controls() const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void refresh();
    void restyle();

    StudioViewModel& vm_;
    QToolButton* open_;
    QToolButton* capture_;
    QComboBox* modePicker_;
    inspector::SegmentedControl* displayMode_;
    QToolButton* region_;
    QPushButton* copy_;
    QGraphicsOpacityEffect* copyDimming_;
    QToolButton* export_;
    QMenu* exportMenu_;
    QToolButton* inspector_;
    CanvasDisplayMode shownCanvasMode_;
};

}  // namespace qv::app
