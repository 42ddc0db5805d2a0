/*
 * Checks the studio's icon table: every listed symbol reports as known and draws visible pixels at
 * 24 by 24 while the desktop theme is set to a name no theme has, and an unknown name gives null
 * icons from both lookups. A tinted symbol paints its opaque pixels in exactly the given colour at
 * several sizes, leaves its centre clear and fades when disabled.
 */
#include "app/views/studio_icons.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

namespace qv::app {
namespace {

TEST(StudioIconsTest, EverySymbolOfTheTableDrawsWithoutATheme) {
    // No desktop theme: every symbol must fall back to its bundled drawing.
    const QString savedTheme = QIcon::themeName();
    // Setting the theme to a name no installed theme has makes every theme lookup miss, so each
    // symbol below can only draw from its bundled fallback; the saved name is put back at the end.
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    for (const char* symbol :
         {"archivebox", "arrow.clockwise", "arrow.down.circle", "arrow.down.circle.fill", "arrow.down.doc",
          "arrow.turn.down.left", "arrow.uturn.backward", "arrow.uturn.forward", "character.textbox",
          "checkerboard.rectangle", "checkmark", "checkmark.circle", "checkmark.circle.fill",
          "checkmark.seal.fill", "chevron.down", "chevron.left.forwardslash.chevron.right",
          "chevron.up.chevron.down", "clipboard", "clock", "cpu", "doc.on.doc", "doc.richtext",
          "exclamationmark.triangle", "exclamationmark.triangle.fill", "eye", "eye.slash", "film", "folder",
          "folder.badge.gearshape", "gearshape", "info.circle", "info.circle.fill", "laser.burst", "magnifyingglass",
          "minus.magnifyingglass", "person.crop.rectangle", "photo", "plus.magnifyingglass", "printer",
          "puzzlepiece.extension", "rectangle.dashed", "scissors", "slider.horizontal.3", "sparkles", "square.and.arrow.down",
          "square.grid.3x3", "square.stack.3d.forward.dottedline", "star.fill", "stop.circle",
          "terminal", "textformat.abc", "textformat.size.larger", "textformat.size.smaller", "trash", "viewfinder",
          "wand.and.stars", "xmark", "xmark.octagon", "xmark.octagon.fill",
          // the main window's
          "chevron.right", "plus", "clock.arrow.circlepath", "square.and.arrow.down.on.square",
          "square.and.arrow.up", "sidebar.right", "square.on.circle", "rectangle.split.2x1",
          "square.on.square.intersection.dashed", "exclamationmark.octagon.fill"}) {
        // Puts the current symbol into any failure message from this iteration, so a failing entry
        // can be told apart.
        SCOPED_TRACE(symbol);
        ASSERT_TRUE(hasStudioIcon(QLatin1String(symbol)));
        const QImage drawn = studioIcon(QLatin1String(symbol)).pixmap(24, 24).toImage();
        ASSERT_FALSE(drawn.isNull());
        // The scan stops at the first pixel with any alpha at all; a fully transparent 24 by 24
        // image fails the check below.
        bool anyInk = false;
        for (int y = 0; y < drawn.height() && !anyInk; ++y) {
            for (int x = 0; x < drawn.width() && !anyInk; ++x) anyInk = qAlpha(drawn.pixel(x, y)) > 0;
        }
        EXPECT_TRUE(anyInk);
    }
    QIcon::setThemeName(savedTheme);
}

TEST(StudioIconsTest, ANameOutsideTheTableIsANullIcon) {
    EXPECT_FALSE(hasStudioIcon(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(studioIcon(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_TRUE(tintedStudioIcon(QStringLiteral("no.such.symbol"), Qt::red).isNull());
}

// A status symbol shows in its status colour alone, at any size, and dimmed when disabled.
TEST(StudioIconsTest, TintedSymbolsInkOnlyInTheirColour) {
    const QColor ink(200, 30, 40);
    const QIcon icon = tintedStudioIcon(QStringLiteral("xmark.octagon.fill"), ink);
    for (const int size : {12, 26, 48}) {
        SCOPED_TRACE(size);
        // Pixels are read back in one fixed 32-bit ARGB format, whatever format the pixmap came
        // in.
        const QImage drawn = icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(drawn.width(), size);
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = QColor::fromRgba(drawn.pixel(x, y));
                // Pixels under alpha 250 are antialiased edges whose colour may blend, so only
                // near-opaque pixels must match the ink exactly.
                if (c.alpha() < 250) continue;
                ++inked;
                EXPECT_EQ(c.rgb(), ink.rgb()) << x << "," << y;
            }
        // At least a quarter of the area must be inked: at size 12 that is more than 36 of the 144
        // pixels.
        EXPECT_GT(inked, size * size / 4);
        // The cross is cut out of the octagon: its centre carries no ink.
        EXPECT_LT(qAlpha(drawn.pixel(size / 2, size / 2)), 128);
    }
    const QImage disabled = icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
    // In the disabled mode the point at x 3, y 12 of the 24 pixel image must stay under half
    // alpha.
    EXPECT_LT(qAlpha(disabled.pixel(3, 12)), 128);
}

}  // namespace
}  // namespace qv::app
