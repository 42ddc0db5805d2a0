/*
 * Paints a capsule or rounded rectangle with a soft shadow inside its own bounds. shadowMargins
 * gives the room the shadow takes on each side, shapeRect removes that room from the widget rect,
 * and setPadding adds it to the content margins so that children sit inside the shape. setShadow
 * reapplies the stored padding, so the margins follow the new shadow.
 */
#include "app/views/stage/material_panel.h"

#include <algorithm>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "app/views/stage/stage_style.h"

namespace qv::app {

MaterialPanel::MaterialPanel(Shape shape, double cornerRadius, PanelShadow shadow, QWidget* parent)
    : QWidget(parent), shape_(shape), cornerRadius_(cornerRadius), shadow_(shadow) {
    // Leaves the area around the shape and its shadow see-through.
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
    // The shadow falls downward, so the top margin shrinks by the offset and the bottom grows by
    // it. Radius 10 with offset 3 gives 10, 7, 10, 13, and the top margin never drops below 0.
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
    // A capsule's radius is half the shape's height, which gives fully round ends.
    const double radius = shape_ == Shape::capsule ? shape.height() / 2 : cornerRadius_;
    auto outline = [&](const QRectF& r, double extra) {
        QPainterPath path;
        // The radius is limited to half the rectangle's height so that corners never overlap. An
        // extra of -0.5 keeps the inset hairline concentric.
        path.addRoundedRect(r, std::min(radius + extra, r.height() / 2), std::min(radius + extra, r.height() / 2));
        return path;
    };

    // The shadow: the shape in black, drawn at a fraction of its size and scaled back up
    // smoothly, which softens its edge over about the shadow's radius.
    const int shrink = std::max(2, shadow_.radius / 2);
    QImage soft((size() / shrink).grownBy(QMargins(1, 1, 1, 1)), QImage::Format_ARGB32_Premultiplied);
    soft.fill(Qt::transparent);
    {
        QPainter shadowPainter(&soft);
        shadowPainter.setRenderHint(QPainter::Antialiasing);
        shadowPainter.scale(1.0 / shrink, 1.0 / shrink);
        shadowPainter.fillPath(outline(shape.translated(0, shadow_.offsetY), 0),
                               QColor(0, 0, 0, static_cast<int>(255 * shadow_.opacity)));
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is stretched back by the same factor, and smooth filtering blurs the edge.
    painter.drawImage(QRectF(0, 0, soft.width() * shrink, soft.height() * shrink), soft);
    painter.setPen(Qt::NoPen);

    // An invalid fill, which is the default, falls back to the material colour.
    painter.setBrush(fill_.isValid() ? fill_ : materialFillColor());
    painter.drawPath(outline(shape, 0));
    // A hairline inside the edge.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(quaternaryTextColor(), 1));
    painter.drawPath(outline(shape.adjusted(0.5, 0.5, -0.5, -0.5), -0.5));
}

}  // namespace qv::app
