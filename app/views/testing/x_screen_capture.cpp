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

bool anyPixelNear(const QImage& image, const QRect& area, const QColor& color, int tolerance) {
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (colorDistance(image.pixelColor(x, y), color) <= tolerance)
                return true;
    return false;
}

int pixelsNear(const QImage& image, const QColor& colour, int tolerance, QRect area) {
    if (area.isNull())
        area = image.rect();
    area = area.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = line[x];
            if (std::abs(qRed(p) - colour.red()) <= tolerance && std::abs(qGreen(p) - colour.green()) <= tolerance &&
                std::abs(qBlue(p) - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

QColor composed(const QColor& over, double opacity, const QColor& under) {
    auto channel = [&](int a, int b) { return int(std::lround(a * opacity + b * (1 - opacity))); };
    return QColor(channel(over.red(), under.red()), channel(over.green(), under.green()),
                  channel(over.blue(), under.blue()));
}

}  // namespace qv::app::testing
