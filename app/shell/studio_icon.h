#pragma once
// The studio's application icon: the filled brand mark on transparency, square. The window
// carries it, and the build writes it beside the executable for the desktop entry.

#include <QImage>

namespace qv::app {

// Needs a running QApplication (the mark is a widget's drawing).
QImage studioIconImage(int pixels);

}  // namespace qv::app
