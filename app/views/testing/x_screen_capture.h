#pragma once
// Real X captures of studio windows for the artifacts: a window grabbed from the X server
// and saved under build/artifacts/studio/, and the pixel facts the tests read off it.

#include <string>

#include <QColor>
#include <QImage>
#include <QRect>

class QWidget;

namespace qv::app::testing {

// What the X server shows of the rectangle (screen coordinates), once everything is drawn.
QImage captureScreen(const QRect& area);
// The window's own pixels as the X server holds them.
QImage captureWindow(QWidget* window);
// Saves under build/artifacts/studio/ and gives the file.
std::string saveArtifact(const QImage& image, const std::string& fileName);
// A widget's rectangle in the window's pixels.
QRect rectInWindow(const QWidget* widget);
// How far apart two colours are: the largest difference of a channel, 0 to 255.
int colorDistance(const QColor& a, const QColor& b);
// Whether some pixel of the rectangle is within `tolerance` of the colour.
bool anyPixelNear(const QImage& image, const QRect& area, const QColor& color, int tolerance);
// How many pixels of the rectangle (all of the image when null) are within `tolerance` of the
// colour in each channel.
int pixelsNear(const QImage& image, const QColor& colour, int tolerance, QRect area = {});
// `over` at `opacity` on `under`, as the display composes it.
QColor composed(const QColor& over, double opacity, const QColor& under);

}  // namespace qv::app::testing
