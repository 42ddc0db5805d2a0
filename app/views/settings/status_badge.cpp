/*
 * Paints its label text centred on a capsule of its own fill. The constructor fixes a caption
 * font, plain text and a fixed size, setColours stores both colours and repaints, and sizeHint
 * fits the text plus the padding.
 */
#include "app/views/settings/status_badge.h"

#include <QPainter>

#include "app/views/inspector/inspector_style.h"

namespace qv::app::settings {
namespace {

constexpr int kHorizontalPadding = 6;
constexpr int kVerticalPadding = 2;

}  // namespace

StatusBadge::StatusBadge(const QString& text, QFont::Weight weight, QWidget* parent) : QLabel(text, parent) {
    setFont(inspector::textFont(inspector::TextStyle::caption2, weight));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBadge::setColours(const QColor& text, const QColor& fill) {
    text_ = text;
    fill_ = fill;
    update();
}

QSize StatusBadge::sizeHint() const {
    const QFontMetrics metrics(font());
    // For a text 40 wide in a font 14 high, the hint is 52 by 18.
    return {metrics.horizontalAdvance(text()) + 2 * kHorizontalPadding, metrics.height() + 2 * kVerticalPadding};
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    const QRectF area(rect());
    // A radius of half the height turns the short ends into semicircles.
    painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.setPen(text_);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace qv::app::settings
