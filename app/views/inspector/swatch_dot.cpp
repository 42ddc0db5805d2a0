/*
 * Paints a colour chip, a circle or a rounded square, with an optional fill and an inner edge. The
 * setters store the colour and the edge settings and call update, and paintEvent reads them on the
 * next paint. The widget ignores the mouse, so clicks fall through to the row beneath it.
 */
#include "app/views/inspector/swatch_dot.h"

#include <QPainter>

namespace qv::app::inspector {

SwatchDot::SwatchDot(int side, Shape shape, QWidget* parent) : QWidget(parent), shape_(shape) {
    setFixedSize(side, side);
    // Mouse events pass through to the row the chip sits in.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SwatchDot::setColor(const std::optional<QColor>& color) {
    // Setting the same colour, or clearing an already empty one, skips the repaint.
    if (color == color_)
        return;
    color_ = color;
    update();
}

void SwatchDot::setEdge(double width, Tone filled, Tone empty) {
    edgeWidth_ = width;
    filledEdge_ = filled;
    emptyEdge_ = empty;
    update();
}

void SwatchDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The edge is drawn inside the shape, as an inner border.
    const double inset = edgeWidth_ / 2;
    // The pen is centred on the outline, so shrinking the rectangle by half the pen width keeps
    // the stroke inside the widget. Example: a width of 1 shrinks each side by 0.5.
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QColor edge = toneColor(color_ ? filledEdge_ : emptyEdge_);
    QBrush fill = color_ ? QBrush(*color_) : QBrush(Qt::NoBrush);
    // Rounded squares ignore the edge tones from setEdge and always use a primary edge at 25%
    // alpha, though the edge width still applies. Without a colour they are filled with the
    // primary tone instead of being left hollow.
    if (shape_ == Shape::roundedSquare) {
        if (!color_)
            fill = QBrush(toneColor(Tone::primary));
        edge = toneColor(Tone::primary);
        edge.setAlphaF(0.25f);
    }
    painter.setPen(QPen(edge, edgeWidth_));
    painter.setBrush(fill);
    if (shape_ == Shape::circle)
        painter.drawEllipse(shape);
    else
        painter.drawRoundedRect(shape, 3, 3);
}

}  // namespace qv::app::inspector
