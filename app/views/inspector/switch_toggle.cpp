/*
 * Draws a check box as a rounded track with a round knob that slides between its ends. The size
 * choice fixes the widget's size, any click inside the widget toggles it, and each paint reads the
 * checked, enabled and focus states afresh.
 */
#include "app/views/inspector/switch_toggle.h"

#include <QPainter>
#include <QPainterPath>

namespace qv::app::inspector {

SwitchToggle::SwitchToggle(const QString& accessibleName, ControlSize size, QWidget* parent)
    : QCheckBox(parent), size_(size) {
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Fixed to the size hint, so layouts can neither stretch nor squeeze the track.
    setFixedSize(sizeHint());
}

QSize SwitchToggle::sizeHint() const {
    return size_ == ControlSize::regular ? QSize(34, 20) : QSize(28, 16);
}

// The whole widget rect counts as the button, not only a box-and-label area.
bool SwitchToggle::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? toneColor(Tone::accent) : toneColor(Tone::quaternary);
    if (!isEnabled())
        fill.setAlphaF(0.45f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    const qreal knobSide = track.height() - 4;
    // The knob keeps a 2 px gap from the track's end: regular size gives a track from 1.5 to 32.5
    // and 17 high, so a 13 px knob at 17.5 when checked, 3.5 otherwise.
    const qreal knobX = isChecked() ? track.right() - 2 - knobSide : track.left() + 2;
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(245, 245, 245));
    painter.drawEllipse(QRectF(knobX, track.top() + 2, knobSide, knobSide));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(toneColor(Tone::accent), 1.5));
        // The focus ring lies outside the track, near the widget edge, with a radius one larger so
        // it stays concentric.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius + 1, radius + 1);
    }
}

}  // namespace qv::app::inspector
