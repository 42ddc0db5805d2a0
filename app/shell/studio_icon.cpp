/*
 * Draws the brand mark widget offscreen into a square, transparent image of the asked size.
 */
#include "app/shell/studio_icon.h"

#include <QPainter>

#include "app/views/brand_mark.h"

namespace qv::app {

QImage studioIconImage(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QuorvelBrandMarkView mark(true);
    mark.setStrokeColor(QColor(0x0b, 0x0b, 0x0b));
    mark.setFillColor(QColor(0x08, 0x35, 0x90));
    mark.setAttribute(Qt::WA_TranslucentBackground);
    mark.resize(pixels, pixels);
    // An empty flag set draws only the widget's own painting, with neither its window background
    // nor its children.
    mark.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

}  // namespace qv::app
