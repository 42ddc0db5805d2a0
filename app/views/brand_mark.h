#pragma once
// The brand mark: a T on a 56 by 72 unit grid with two thin guide lines through it. One geometry
// serves the outline path, the drawn view and the monochrome tray icon.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

namespace qv::app {

namespace QuorvelBrandMarkShape {

// The closed eight-corner outline mapped onto `rect`, stretched independently in each direction.
QPainterPath path(const QRectF& rect);

}  // namespace QuorvelBrandMarkShape

struct BrandMarkStrokeWidths {
    double outline = 0;
    double verticalGuide = 0;
    double horizontalGuide = 0;
};

// Widths for the view and for the template image at stroke scale `s`; both stop thinning at
// a floor so that small marks stay visible.
BrandMarkStrokeWidths viewStrokeWidths(double s);
BrandMarkStrokeWidths templateStrokeWidths(double s);

// The largest 56:72 rectangle centred in `available`.
QRectF fittedBrandMarkRect(const QRectF& available);

class QuorvelBrandMarkView : public QWidget {
  public:
    explicit QuorvelBrandMarkView(bool filled, QWidget* parent = nullptr);

    void setStrokeColor(const QColor& colour);
    void setFillColor(const QColor& colour);

    // The tray icon: strokes of `colour` on transparency. Linux panels draw a tray icon as it is,
    // so the caller passes the panel's text colour. Point size 18 gives 15 by 18 points, drawn for
    // 1x and 2x screens.
    static QIcon menuBarTemplateImage(double pointSize, const QColor& colour);
    // One drawing of that icon at `pixelRatio` device pixels per point.
    static QImage menuBarTemplateDrawing(double pointSize, double pixelRatio, const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool filled_;
    QColor strokeColor_;
    QColor fillColor_;
};

}  // namespace qv::app
