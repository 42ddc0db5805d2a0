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
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    for (const char* symbol :
         {"arrow.clockwise", "arrow.down.circle", "arrow.uturn.backward", "arrow.uturn.forward", "checkmark",
          "chevron.down", "clock", "doc.on.doc", "exclamationmark.triangle", "folder", "gearshape", "info.circle",
          "magnifyingglass", "minus.magnifyingglass", "plus.magnifyingglass", "trash", "xmark", "xmark.octagon"}) {
        SCOPED_TRACE(symbol);
        ASSERT_TRUE(hasStudioIcon(QLatin1String(symbol)));
        const QImage drawn = studioIcon(QLatin1String(symbol)).pixmap(24, 24).toImage();
        ASSERT_FALSE(drawn.isNull());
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
}

}  // namespace
}  // namespace qv::app
