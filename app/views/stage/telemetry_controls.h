#pragma once
// The canvas controls of the results bar: the route chip of an automatically routed result with
// its menu, the backdrop menu with its swatch, and the zoom controls. Each reads the view model
// when refreshed and acts through it.

#include <QPixmap>
#include <QToolButton>
#include <QWidget>

#include "app/model/interface_enums.h"
#include "app/model/result_records.h"

class QAction;
class QMenu;

namespace qv::app {

class StudioViewModel;

// The 14-point swatch of a backdrop, ringed as the setting asks: a faint thin ring while the
// setting is Auto, an accent ring once a backdrop was picked.
QPixmap backdropSwatch(CanvasBackdrop shown, CanvasBackdrop setting, qreal devicePixelRatio = 1.0);

class RouteChip : public QToolButton {
    Q_OBJECT

  public:
    RouteChip(StudioViewModel& vm, QWidget* parent = nullptr);
    void refresh(const RouteDecisionDTO& route);
    QAction* overrideAction() const { return override_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    StudioViewModel& vm_;
    RouteDecisionDTO route_;
    QMenu* menu_;
    QAction* label_;
    QAction* reason_;
    QAction* override_;
};

class BackdropMenuButton : public QToolButton {
    Q_OBJECT

  public:
    BackdropMenuButton(StudioViewModel& vm, QWidget* parent = nullptr);
    void refresh();
    QMenu* backdropMenu() const { return menu_; }

    QSize sizeHint() const override { return {36, 24}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    StudioViewModel& vm_;
    QMenu* menu_;
};

class ZoomControls : public QWidget {
    Q_OBJECT

  public:
    ZoomControls(StudioViewModel& vm, QWidget* parent = nullptr);
    void refresh();
    QToolButton* zoomLabel() const { return label_; }

  private:
    StudioViewModel& vm_;
    QToolButton* out_;
    QToolButton* label_;
    QToolButton* in_;
};

}  // namespace qv::app
