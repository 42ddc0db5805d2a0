/*
 * Checks the brand mark's geometry and drawing: the outline path mapped from its grid onto a
 * rectangle, a 7:9 rectangle fitted and centred in a box, stroke widths scaled down to fixed
 * floors, and the pixels the widget and the menu bar template actually draw.
 */
#include "app/views/brand_mark.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace qv::app {
namespace {

TEST(BrandMarkShape, OutlineMapsTheGridOntoTheRectangle) {
    // Each expected corner is the rectangle's origin (100, 50) plus a grid offset scaled per axis;
    // element 0, for instance, lies 16 right and 10 down.
    const auto path = QuorvelBrandMarkShape::path(QRectF(100, 50, 112, 72));  // twice as wide as the grid
    ASSERT_EQ(path.elementCount(), 9);  // eight corners and the closing line
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(116, 60));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(196, 60));
    EXPECT_EQ(QPointF(path.elementAt(4)), QPointF(166, 112));
    EXPECT_EQ(QPointF(path.elementAt(7)), QPointF(116, 74));
    // The closing element returns to element 0's point.
    EXPECT_EQ(QPointF(path.elementAt(8)), QPointF(116, 60));
}

TEST(BrandMarkShape, FittedRectKeepsSevenToNine) {
    // A 38 by 48 box is limited by its height: 48 × 7 / 9 = 37.333 wide, centred with (38 −
    // 37.333) / 2 = 0.333 on each side.
    const auto fitted = fittedBrandMarkRect(QRectF(0, 0, 38, 48));
    EXPECT_NEAR(fitted.width(), 37.333, 0.001);
    EXPECT_DOUBLE_EQ(fitted.height(), 48);
    EXPECT_NEAR(fitted.left(), 0.333, 0.001);
    // The wide box is limited by height too: 72 × 7 / 9 = 56 wide, left edge at (200 − 56) / 2 =
    // 72.
    const auto wide = fittedBrandMarkRect(QRectF(0, 0, 200, 72));
    EXPECT_DOUBLE_EQ(wide.width(), 56);
    EXPECT_DOUBLE_EQ(wide.left(), 72);
}

TEST(BrandMarkShape, StrokeWidthsAndTheirFloors) {
    const auto grid = viewStrokeWidths(1);
    EXPECT_DOUBLE_EQ(grid.outline, 3.2);
    EXPECT_DOUBLE_EQ(grid.verticalGuide, 2.4);
    EXPECT_DOUBLE_EQ(grid.horizontalGuide, 2.0);
    // Two thirds of 3.2, 2.4 and 2.0 gives 2.133, 1.6 and 1.333, all still above their floors.
    const auto onboarding = viewStrokeWidths(2.0 / 3.0);
    EXPECT_NEAR(onboarding.outline, 2.133, 0.001);
    EXPECT_NEAR(onboarding.verticalGuide, 1.6, 0.001);
    EXPECT_NEAR(onboarding.horizontalGuide, 1.333, 0.001);
    // At 0.1 the scaled widths 0.32 and 0.24 fall below their floors, so 1.25 and 1 are used
    // instead.
    const auto tiny = viewStrokeWidths(0.1);
    EXPECT_DOUBLE_EQ(tiny.outline, 1.25);
    EXPECT_DOUBLE_EQ(tiny.verticalGuide, 1);
    // templateStrokeWidths has its own widths and floors; at 0.25 the test expects 1.2 for the
    // outline and 0.9 for both guides.
    const auto tray = templateStrokeWidths(0.25);
    EXPECT_DOUBLE_EQ(tray.outline, 1.2);
    EXPECT_DOUBLE_EQ(tray.verticalGuide, 0.9);
    EXPECT_DOUBLE_EQ(tray.horizontalGuide, 0.9);
}

// Renders a 56 by 72 view into an image cleared to transparent, so any pixel the view leaves
// unpainted keeps alpha 0.
QImage rendered(bool filled) {
    QuorvelBrandMarkView view(filled);
    view.resize(56, 72);
    QImage image(56, 72, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(BrandMarkView, FilledOrOpenInterior) {
    // (16, 13) lies inside the bar, clear of the outline and both guides.
    EXPECT_EQ(rendered(true).pixelColor(16, 13).name(), "#083590");
    EXPECT_EQ(rendered(false).pixelColor(16, 13).alpha(), 0);
    EXPECT_EQ(rendered(false).pixelColor(28, 40).name(), "#0b0b0b");  // on the vertical guide
    EXPECT_EQ(rendered(true).pixelColor(2, 2).alpha(), 0);            // margin
}

TEST(BrandMarkView, TrayImageIsFifteenByEighteenAndOnlyStrokesInTheGivenColour) {
    const QColor panelText(0xee, 0xee, 0xec);
    EXPECT_FALSE(QuorvelBrandMarkView::menuBarTemplateImage(18, panelText).isMask());
    // At a device pixel ratio of 2 the 15 by 18 drawing doubles to 30 by 36.
    EXPECT_EQ(QuorvelBrandMarkView::menuBarTemplateDrawing(18, 2, panelText).size(), QSize(30, 36));
    const QImage image = QuorvelBrandMarkView::menuBarTemplateDrawing(18, 1, panelText);
    EXPECT_EQ(image.size(), QSize(15, 18));
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0) {
                ++opaque;
                // Premultiplied edges round a little; the hue is the panel's.
                const QColor seen = image.pixelColor(x, y);
                if (seen.alpha() == 255)
                    EXPECT_EQ(seen.rgb() & 0xffffff, panelText.rgb() & 0xffffff);
            }
    // More than 20 covered pixels but fewer than half of 270 (135) shows that strokes were drawn
    // and the interior was left clear.
    EXPECT_GT(opaque, 20);
    EXPECT_LT(opaque, 15 * 18 / 2);
}

}  // namespace
}  // namespace qv::app
