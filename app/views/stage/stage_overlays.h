#pragma once
// Two overlays of the stage area: the card that stands over the canvas while a trace has drawn
// nothing yet, and the dashed drop target shown while files are dragged over the window (it takes
// no pointer input: the drag and the drop belong to the window).

#include <QWidget>

#include "app/views/stage/material_panel.h"

class QLabel;

namespace qv::app {

class ElidedLabel;
class StudioViewModel;

class StreamingCenterCard : public MaterialPanel {
    Q_OBJECT

  public:
    explicit StreamingCenterCard(QWidget* parent = nullptr);
    void refresh(const StudioViewModel& vm);

  private:
    ElidedLabel* title_;
    QLabel* backend_;
};

class DropOverlay : public QWidget {
    Q_OBJECT

  public:
    explicit DropOverlay(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qv::app
