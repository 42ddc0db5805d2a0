#pragma once
// The floating shapes of the stage (toast pill, telemetry bar, region HUD, streaming card): a
// capsule or rounded rectangle of the translucent material with a hairline border and a soft
// shadow. The shadow is drawn inside the widget, around the shape: the widget's margins reserve
// its room, and `shapeRect()` is where the shape itself stands.

#include <QMargins>
#include <QWidget>

namespace qv::app {

struct PanelShadow {
    double opacity = 0.12;
    int radius = 10;
    int offsetY = 3;
};

class MaterialPanel : public QWidget {
    Q_OBJECT

  public:
    enum class Shape { capsule, roundedRectangle };

    MaterialPanel(Shape shape, double cornerRadius, PanelShadow shadow, QWidget* parent = nullptr);

    void setShadow(PanelShadow shadow);
    void setFill(const QColor& fill);  // invalid: the material
    // Room left around the shape for the shadow.
    QMargins shadowMargins() const;
    QRectF shapeRect() const;
    // Sets the widget's content margins to the padding inside the shape plus the shadow's room.
    void setPadding(int horizontal, int vertical);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Shape shape_;
    double cornerRadius_;
    PanelShadow shadow_;
    QColor fill_;
    int horizontalPadding_ = 0;
    int verticalPadding_ = 0;
};

}  // namespace qv::app
