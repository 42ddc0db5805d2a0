/*
 * Draws its own text on one line, shrinking the font no further than the given scale before
 * cutting the rest with an ellipsis.
 */
#include "app/views/inspector/eliding_label.h"

#include <QPainter>

namespace qv::app::inspector {

ElidingLabel::ElidingLabel(const QString& text, double minimumScale, QWidget* parent)
    : QLabel(text, parent), minimumScale_(minimumScale) {
    setTextFormat(Qt::PlainText);
    // Ignored width and a 10-pixel minimum let layouts squeeze the label below its text's width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidingLabel::minimumSizeHint() const { return {10, QLabel::minimumSizeHint().height()}; }

void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont drawn = font();
    const QRect box = contentsRect();
    const double natural = QFontMetricsF(drawn).horizontalAdvance(text());
    // With a floor of 0.85, a 100 px text in 60 px is drawn at 85 % and then elided; natural > 0
    // avoids dividing by zero.
    if (natural > box.width() && natural > 0 && minimumScale_ < 1.0)
        drawn.setPointSizeF(font().pointSizeF() * std::max(minimumScale_, box.width() / natural));
    painter.setFont(drawn);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(box, int(alignment()) | Qt::TextSingleLine,
                     QFontMetrics(drawn).elidedText(text(), Qt::ElideRight, box.width()));
}

}  // namespace qv::app::inspector
