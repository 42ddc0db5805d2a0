/*
 * Paints a rounded card behind a padded, top-aligned column layout. The fill covers the whole
 * widget, and the border is stroked half its width inside the fill, so no part of the stroke is
 * clipped at the widget's edge.
 */
#include "app/views/settings/settings_card.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/views/inspector/inspector_style.h"

namespace qv::app::settings {
namespace {

constexpr int kPadding = 12;
constexpr double kCornerRadius = 8;
constexpr double kBorderWidth = 1;

}  // namespace

SettingsCard::SettingsCard(int spacing, QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column_->setSpacing(spacing);
    // Spare height stays below the content instead of spreading between rows.
    column_->setAlignment(Qt::AlignTop);
}

void SettingsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the fill's rectangle: inset by half its width, then stroked.
    const QRectF fill = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(inspector::controlBackgroundColor());
    painter.drawRoundedRect(fill, kCornerRadius, kCornerRadius);
    const double inset = kBorderWidth / 2;
    painter.setPen(QPen(inspector::toneColor(inspector::Tone::quaternary), kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    // Example: a width of 1 gives an inset of 0.5, so the stroke covers the outermost pixel, and
    // the radius drops to 7.5 so the curve stays parallel to the fill's.
    painter.drawRoundedRect(fill.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset, kCornerRadius - inset);
}

}  // namespace qv::app::settings
