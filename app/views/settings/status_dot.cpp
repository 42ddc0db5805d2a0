/*
 * A fixed 7-by-7 widget that paints an antialiased filled circle in the colour last given to
 * setColour, repainting whenever that colour changes.
 */
#include "app/views/settings/status_dot.h"

#include <QPainter>

namespace qv::app::settings {

StatusDot::StatusDot(QWidget* parent) : QWidget(parent) {
    constexpr int kDotSize = 7;
    setFixedSize(kDotSize, kDotSize);
}

void StatusDot::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace qv::app::settings
