/*
 * Draws a faint full ring with a 100-degree arc on top of it, and moves the arc on by 12 degrees
 * every 33 ms. The timer runs only between the show and hide events, so a hidden spinner costs
 * nothing.
 */
#include "app/views/stage/busy_spinner.h"

#include <QPainter>

#include "app/views/stage/stage_style.h"

namespace qv::app {
namespace {

// Thirty steps a second: smooth enough for a spinner, cheap enough to leave running.
constexpr int kStepMs = 33;
constexpr int kStepDegrees = 12;

}  // namespace

BusySpinner::BusySpinner(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("In progress"));
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // The modulo keeps the angle between 0 and 348; one turn takes 30 steps, about one second.
        angle_ = (angle_ + kStepDegrees) % 360;
        update();
    });
}

void BusySpinner::showEvent(QShowEvent*) {
    timer_.start();
}

void BusySpinner::hideEvent(QHideEvent*) {
    timer_.stop();
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is an eighth of the diameter but at least 1.5: 2.5 for a diameter of 20, 1.5 for 12.
    const double pen = std::max(1.5, diameter_ / 8.0);
    // Insetting by half the pen keeps the stroke inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter.setPen(QPen(quaternaryTextColor(), pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(secondaryTextColor(), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree and run counterclockwise, so negating the angle
    // turns the arc clockwise.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

}  // namespace qv::app
