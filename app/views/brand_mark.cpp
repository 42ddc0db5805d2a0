/*
 * Draws the brand mark from one grid description: outline corners and two guide lines in 56 by 72
 * grid units, mapped onto a target rectangle by GridMapping. path builds the outline alone.
 * drawMark optionally fills it, then strokes the vertical guide, the horizontal guide and the
 * outline in that order, so the outline lies over the guides. The widget fits a 56:72 rectangle
 * into itself and uses the view widths, while the tray icon maps the grid onto its whole image
 * with the template widths and no fill.
 */
#include "app/views/brand_mark.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QPainter>
#include <QPixmap>

namespace qv::app {
namespace {

constexpr double kGridWidth = 56;
constexpr double kGridHeight = 72;
// Outline corners in grid units: a bar from u 8 to 48, v 10 to 24, over a stem from u 23 to 33
// reaching v 62.
constexpr std::array<QPointF, 8> kOutline{{{8, 10}, {48, 10}, {48, 24}, {33, 24}, {33, 62}, {23, 62}, {23, 24}, {8, 24}}};
constexpr QPointF kVerticalGuideFrom{28, 10}, kVerticalGuideTo{28, 62};
constexpr QPointF kHorizontalGuideFrom{8, 17}, kHorizontalGuideTo{48, 17};
// Qt measures the miter limit from the join in pen widths, the mark's design as the whole miter
// length over the width; this is the design's 10.
constexpr double kMiterLimit = 5;

struct GridMapping {
    QPointF origin;
    double sx, sy;
    // Each axis scales on its own: on a 112 by 144 rectangle at the origin, grid point (8, 10)
    // maps to (16, 20).
    QPointF operator()(QPointF grid) const { return {origin.x() + grid.x() * sx, origin.y() + grid.y() * sy}; }
    // Strokes follow the smaller factor, so a stretched mark's lines match its tighter direction.
    double strokeScale() const { return std::min(sx, sy); }
};

GridMapping mappingOnto(const QRectF& rect) {
    // sx is the width over 56 and sy the height over 72; an empty rectangle gives zero factors.
    return GridMapping{rect.topLeft(), rect.width() / kGridWidth, rect.height() / kGridHeight};
}

QPen strokePen(const QColor& colour, double width) {
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(kMiterLimit);
    return pen;
}

void drawMark(QPainter& painter, const QRectF& rect, const BrandMarkStrokeWidths& widths, const QColor& stroke,
              const QColor* fill) {
    const GridMapping map = mappingOnto(rect);
    const QPainterPath outline = QuorvelBrandMarkShape::path(rect);
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill != nullptr)
        painter.fillPath(outline, *fill);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(strokePen(stroke, widths.verticalGuide));
    painter.drawLine(map(kVerticalGuideFrom), map(kVerticalGuideTo));
    painter.setPen(strokePen(stroke, widths.horizontalGuide));
    painter.drawLine(map(kHorizontalGuideFrom), map(kHorizontalGuideTo));
    painter.setPen(strokePen(stroke, widths.outline));
    painter.drawPath(outline);
}

}  // namespace

namespace QuorvelBrandMarkShape {

QPainterPath path(const QRectF& rect) {
    const GridMapping map = mappingOnto(rect);
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    outline.moveTo(map(kOutline.front()));
    for (std::size_t i = 1; i < kOutline.size(); ++i) outline.lineTo(map(kOutline[i]));
    outline.closeSubpath();
    return outline;
}

}  // namespace QuorvelBrandMarkShape

BrandMarkStrokeWidths viewStrokeWidths(double s) {
    // The fields are outline, vertical guide and horizontal guide. At s = 2 they are 6.4, 4.8 and
    // 4.0; at s = 0.25 the products 0.8, 0.6 and 0.5 fall below their floors and become 1.25, 1.0
    // and 1.0.
    return {std::max(3.2 * s, 1.25), std::max(2.4 * s, 1.0), std::max(2.0 * s, 1.0)};
}

BrandMarkStrokeWidths templateStrokeWidths(double s) {
    return {std::max(4.2 * s, 1.2), std::max(3.0 * s, 0.9), std::max(2.6 * s, 0.9)};
}

QRectF fittedBrandMarkRect(const QRectF& available) {
    // For a 200 by 200 area, the scale is min(3.57, 2.78) = 2.78, giving 155.6 by 200, centred
    // with its left edge at 22.2.
    const double scale = std::min(available.width() / kGridWidth, available.height() / kGridHeight);
    QRectF fitted(0, 0, kGridWidth * scale, kGridHeight * scale);
    fitted.moveCenter(available.center());
    return fitted;
}

QuorvelBrandMarkView::QuorvelBrandMarkView(bool filled, QWidget* parent)
    : QWidget(parent),
      filled_(filled),
      strokeColor_(QColor::fromRgbF(0.043f, 0.043f, 0.043f)),
      fillColor_(QColor::fromRgbF(0.031f, 0.208f, 0.565f)) {
    // With a translucent background, nothing is painted outside the mark's strokes and fill.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void QuorvelBrandMarkView::setStrokeColor(const QColor& colour) {
    strokeColor_ = colour;
    update();
}

// The fill colour only shows on a view built with filled set.
void QuorvelBrandMarkView::setFillColor(const QColor& colour) {
    fillColor_ = colour;
    update();
}

void QuorvelBrandMarkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF rect = fittedBrandMarkRect(QRectF(this->rect()));
    const auto widths = viewStrokeWidths(mappingOnto(rect).strokeScale());
    drawMark(painter, rect, widths, strokeColor_, filled_ ? &fillColor_ : nullptr);
}

// The image maps the grid onto its whole rectangle, a little wider than the grid's proportion.
QImage QuorvelBrandMarkView::menuBarTemplateDrawing(double pointSize, double pixelRatio, const QColor& colour) {
    // At point size 18 and pixel ratio 2, the image is 30 by 36 pixels with a logical rectangle of
    // 15 by 18. The stroke scale is min(0.268, 0.25) = 0.25, so the template widths hit their
    // floors: 1.2, 0.9 and 0.9.
    const int height = std::max(1, static_cast<int>(std::lround(pointSize)));
    const int width = std::max(1, static_cast<int>(std::lround(pointSize * 15.0 / 18.0)));
    QImage image(static_cast<int>(std::lround(width * pixelRatio)), static_cast<int>(std::lround(height * pixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRectF rect(0, 0, width, height);
    drawMark(painter, rect, templateStrokeWidths(mappingOnto(rect).strokeScale()), colour, nullptr);
    return image;
}

QIcon QuorvelBrandMarkView::menuBarTemplateImage(double pointSize, const QColor& colour) {
    QIcon icon;
    // The icon holds one drawing per ratio for Qt to choose from by screen.
    for (const double ratio : {1.0, 2.0})
        icon.addPixmap(QPixmap::fromImage(menuBarTemplateDrawing(pointSize, ratio, colour)));
    return icon;
}

}  // namespace qv::app
