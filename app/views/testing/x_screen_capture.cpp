#include "app/views/testing/x_screen_capture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace qv::app::testing {
namespace {

void settleDrawing() {
    // A capture shows the controls at rest, without a focus ring.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // Queued shows, layouts and paints, then the X server's copy of them.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents();
        QTest::qWait(40);
    }
}

}  // namespace

QImage captureScreen(const QRect& area) {
    settleDrawing();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage captureWindow(QWidget* window) {
    settleDrawing();
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

std::string saveArtifact(const QImage& image, const std::string& fileName) {
    const std::filesystem::path folder = std::filesystem::path(QV_BINARY_DIR) / "artifacts" / "studio";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / fileName;
    image.save(QString::fromStdString(file.string()));
    return file.string();
}

QRect rectInWindow(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

int colorDistance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

namespace {

// Calls `found` for each pixel of the rectangle (all of the image when null) within `tolerance` of
// the colour in every channel, until it returns false.
template <class Found>
void visitPixelsNear(const QImage& image, QRect area, const QColor& colour, int tolerance, Found found) {
    const QImage pixels = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (area.isNull())
        area = pixels.rect();
    area = area.intersected(pixels.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (colorDistance(QColor(line[x]), colour) <= tolerance && !found())
                return;
    }
}

}  // namespace

bool anyPixelNear(const QImage& image, const QRect& area, const QColor& color, int tolerance) {
    // An empty rectangle holds no pixel (a null one does not stand for the whole image here).
    if (area.isNull())
        return false;
    bool any = false;
    visitPixelsNear(image, area, color, tolerance, [&] {
        any = true;
        return false;
    });
    return any;
}

int pixelsNear(const QImage& image, const QColor& colour, int tolerance, QRect area) {
    int count = 0;
    visitPixelsNear(image, area, colour, tolerance, [&] {
        ++count;
        return true;
    });
    return count;
}

QColor composed(const QColor& over, double opacity, const QColor& under) {
    auto channel = [&](int a, int b) { return int(std::lround(a * opacity + b * (1 - opacity))); };
    return QColor(channel(over.red(), under.red()), channel(over.green(), under.green()),
                  channel(over.blue(), under.blue()));
}

}  // namespace qv::app::testing
