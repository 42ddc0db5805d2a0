#include "app/views/stage/material_panel.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "app/views/stage/stage_style.h"

namespace qv::app {

MaterialPanel::MaterialPanel(Shape shape, double cornerRadius, PanelShadow shadow, QWidget* parent)
    : QWidget(parent), shape_(shape), cornerRadius_(cornerRadius), shadow_(shadow) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void MaterialPanel::setShadow(PanelShadow shadow) {
    shadow_ = shadow;
    setPadding(horizontalPadding_, verticalPadding_);
    update();
}

void MaterialPanel::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

QMargins MaterialPanel::shadowMargins() const {
    const int r = shadow_.radius;
    return QMargins(r, std::max(0, r - shadow_.offsetY), r, r + shadow_.offsetY);
}

QRectF MaterialPanel::shapeRect() const {
    return QRectF(rect()).marginsRemoved(shadowMargins().toMarginsF());
}

void MaterialPanel::setPadding(int horizontal, int vertical) {
    horizontalPadding_ = horizontal;
    verticalPadding_ = vertical;
    setContentsMargins(shadowMargins() + QMargins(horizontal, vertical, horizontal, vertical));
}

void MaterialPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = shapeRect();
    const double radius = shape_ == Shape::capsule ? shape.height() / 2 : cornerRadius_;
    auto outline = [&](const QRectF& r, double extra) {
        QPainterPath path;
        path.addRoundedRect(r, std::min(radius + extra, r.height() / 2), std::min(radius + extra, r.height() / 2));
        return path;
    };

    // The shadow: rings of falling opacity that widen to its radius, offset downwards.
    painter.setPen(Qt::NoPen);
    const int steps = std::max(1, shadow_.radius);
    for (int i = steps; i >= 1; --i) {
        const double spread = i;
        const double weight = (1.0 - double(i) / (steps + 1));
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(255 * shadow_.opacity * weight * weight / steps * 2.2)));
        painter.drawPath(outline(shape.translated(0, shadow_.offsetY).adjusted(-spread, -spread, spread, spread), spread));
    }

    painter.setBrush(fill_.isValid() ? fill_ : materialFillColor());
    painter.drawPath(outline(shape, 0));
    // A hairline inside the edge.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(quaternaryTextColor(), 1));
    painter.drawPath(outline(shape.adjusted(0.5, 0.5, -0.5, -0.5), -0.5));
}

}  // namespace qv::app
