#pragma once
// A colour chip: a circle or a small rounded square filled with a colour, edged by a hairline;
// without a colour, an empty edged circle (or a square in the primary tone). Hidden from
// accessibility: the row it stands in names the colour.

#include <optional>

#include <QColor>
#include <QWidget>

#include "app/views/inspector/inspector_style.h"

namespace qv::app::inspector {

class SwatchDot : public QWidget {
    Q_OBJECT

  public:
    enum class Shape { circle, roundedSquare };

    SwatchDot(int side, Shape shape = Shape::circle, QWidget* parent = nullptr);

    void setColor(const std::optional<QColor>& color);
    const std::optional<QColor>& color() const { return color_; }
    // The edge: its width and the tone it takes with and without a colour.
    void setEdge(double width, Tone filled, Tone empty);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Shape shape_;
    std::optional<QColor> color_;
    double edgeWidth_ = 1.0;
    Tone filledEdge_ = Tone::quaternary;
    Tone emptyEdge_ = Tone::tertiary;
};

}  // namespace qv::app::inspector
