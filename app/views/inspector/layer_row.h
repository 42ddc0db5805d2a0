#pragma once
// One row of the Layers tab: the layer's visibility button, its colour chip, its name and its shape
// count, highlighted while the canvas highlights the layer. Pointing at the row names the layer
// to the canvas; leaving it lets go only of its own name.

#include <string>

#include <QWidget>

#include "app/model/inspection_records.h"
#include "app/viewmodels/studio_view_model.h"

class QLabel;
class QToolButton;

namespace qv::app::inspector {

class SwatchDot;

class LayerRow : public QWidget {
    Q_OBJECT

  public:
    LayerRow(StudioViewModel& vm, const std::string& layerID, QWidget* parent = nullptr);

    const std::string& layerID() const { return layerID_; }
    QToolButton* visibilityButton() const { return visibility_; }
    void present(const LayerInfo& layer, bool highlighted);
    bool isHighlighted() const { return highlighted_; }

  signals:
    void acted();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    StudioViewModel& vm_;
    std::string layerID_;
    QToolButton* visibility_;
    SwatchDot* swatch_;
    QLabel* name_;
    QLabel* count_;
    bool highlighted_ = false;
};

}  // namespace qv::app::inspector
