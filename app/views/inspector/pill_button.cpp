/*
 * Draws a checkable capsule whose look follows its checked state: an accent fill with a white
 * semibold title when checked, and an outlined control background with a normal-weight title
 * otherwise. A focus ring is drawn inside the capsule. The size hint is always measured at
 * semibold weight, so checking or unchecking the button never changes its hinted size.
 */
#include "app/views/inspector/pill_button.h"

#include <QPainter>

#include "app/views/inspector/inspector_style.h"

namespace qv::app::inspector {
namespace {

constexpr int kHorizontalPadding = 8;
constexpr int kVerticalPadding = 4;

}  // namespace

PillButton::PillButton(const QString& title, const QString& accessibleName, QWidget* parent)
    : QPushButton(title, parent) {
    setAccessibleName(accessibleName);
    // Only the checked state decides how paintEvent draws the button, and the owner sets that
    // state.
    setCheckable(true);
    // Inside a dialog, an auto-default button becomes the default once it has focus, and Return
    // would then press it.
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    setFont(textFont(TextStyle::caption, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
}

QSize PillButton::sizeHint() const {
    const QFontMetrics metrics(textFont(TextStyle::caption, QFont::DemiBold));
    // A caption-font title 40 wide and 14 high gives a hint of 56 by 22.
    return {metrics.horizontalAdvance(text()) + 2 * kHorizontalPadding, metrics.height() + 2 * kVerticalPadding};
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps a stroke centred on the edge inside the widget, and a radius of
    // half the height rounds both ends into semicircles.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    painter.setPen(isChecked() ? Qt::NoPen : QPen(toneColor(Tone::quaternary), 0.75));
    painter.setBrush(isChecked() ? toneColor(Tone::accent) : controlBackgroundColor());
    painter.drawRoundedRect(capsule, radius, radius);
    // The ring is inset a further 0.75 so its 1.5 pen lies inside the capsule. It is primary on
    // the accent fill and accent on the plain background, so it contrasts with either.
    if (hasFocus()) {
        painter.setPen(QPen(isChecked() ? toneColor(Tone::primary) : toneColor(Tone::accent), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(capsule.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    }
    painter.setFont(textFont(TextStyle::caption, isChecked() ? QFont::DemiBold : QFont::Normal));
    painter.setPen(isChecked() ? QColor(Qt::white) : toneColor(Tone::primary));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace qv::app::inspector
