/*
 * Builds a warning row: the warning symbol, wrapping selectable text and a dismiss button, on a
 * rounded warning fill that paintEvent draws itself. The Look chosen at construction sets the
 * padding and corner radius. For modelError only, it also adds a translucent one-pixel border in
 * the warning text colour. The row, label and button pointers let callers add widgets and wire the
 * dismiss action.
 */
#include "app/views/settings/status_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "app/views/accessibility_theme.h"
#include "app/views/inspector/inspector_style.h"

namespace qv::app::settings {
namespace {

using inspector::TextStyle;
using inspector::Tone;

constexpr int kDismissSide = 24;
constexpr double kBorderOpacity = 0.32;

// modelError rows pad 10 on every side and round their corners at 8; watchError rows use 8 and 6.
int paddingOf(StatusBanner::Look look) {
    return look == StatusBanner::Look::modelError ? 10 : 8;
}

double radiusOf(StatusBanner::Look look) {
    return look == StatusBanner::Look::modelError ? 8 : 6;
}

}  // namespace

StatusBanner::StatusBanner(Look look, QWidget* parent) : QWidget(parent), look_(look), row_(new QHBoxLayout(this)) {
    const int padding = paddingOf(look);
    row_->setContentsMargins(padding, padding, padding, padding);
    row_->setSpacing(8);
    auto* symbol = new QLabel;
    const int pixels = inspector::symbolPixelSize(TextStyle::caption);
    symbol->setPixmap(inspector::tintedIcon(QStringLiteral("exclamationmark.triangle.fill"),
                                            WCAGStatusColors::warningText(), pixels)
                          .pixmap(pixels, pixels));
    text_ = inspector::makeLabel({}, TextStyle::caption);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dismiss_ = inspector::makeSymbolButton(QStringLiteral("xmark"), kDismissSide, Tone::secondary, TextStyle::caption);
    // The symbol keeps to the top so it stays level with the first line of wrapped text, and only
    // the text takes the stretch.
    row_->addWidget(symbol, 0, Qt::AlignTop);
    row_->addWidget(text_, 1);
    row_->addWidget(dismiss_);
}

void StatusBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = radiusOf(look_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(WCAGStatusColors::warningFill());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (look_ != Look::modelError)
        return;
    QColor border = WCAGStatusColors::warningText();
    border.setAlphaF(float(kBorderOpacity));
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel stroke on whole pixels inside the widget, and the
    // radius shrinks by the same half so the border follows the fill's curve.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

}  // namespace qv::app::settings
