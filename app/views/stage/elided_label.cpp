/*
 * Splits the text into at most maxLines_ lines for a given width, and the size hints and painting
 * all go through linesFor, so the height asked for matches what is drawn. A one-line label elides
 * with the chosen mode. A multi-line label wraps with QTextLayout and cuts only the last allowed
 * line at its end.
 */
#include "app/views/stage/elided_label.h"

#include <algorithm>

#include <QPainter>
#include <QTextLayout>

namespace qv::app {

ElidedLabel::ElidedLabel(int maxLines, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), maxLines_(std::max(1, maxLines)), mode_(mode) {
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height depends on width only when the text can wrap.
    policy.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(policy);
}

QStringList ElidedLabel::linesFor(int width) const {
    const QFontMetrics metrics(font());
    QString all = text();
    // Newlines become line separators so the layout breaks there, as a paragraph break would.
    all.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // A zero or negative width, or empty text, gives the text uncut as one line.
    if (width <= 0 || all.isEmpty())
        return {all};
    if (maxLines_ == 1)
        return {metrics.elidedText(all, mode_, width)};

    QTextLayout layout(all, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The line being laid out is the last one allowed once maxLines_ - 1 lines are kept. With
        // a limit of 3, lines one and two are kept as laid out, and the third holds all the
        // remaining text. simplified() turns any separators in the rest into spaces, so it elides
        // as one run.
        if (lines.size() + 1 == maxLines_) {
            // The last line allowed takes the rest of the text, cut to fit.
            const QString rest = all.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << all.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    int natural = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(paragraph));
    // The width is one pixel past the widest paragraph, but never more than the maximum width less
    // the margins.
    const int width = std::min(natural + 1, maximumWidth() - m.left() - m.right());
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    // At least a letter and an ellipsis wide, unless the natural width is smaller, and one line
    // tall.
    const int width = std::min(metrics.horizontalAdvance(QStringLiteral("M\u2026")), sizeHint().width());
    return {width + m.left() + m.right(), metrics.height() + m.top() + m.bottom()};
}

int ElidedLabel::heightForWidth(int width) const {
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    // A layout may offer more room than the label takes.
    width = std::min(width, maximumWidth());
    // The width is kept at 1 or more, so even a tiny width is wrapped and counted rather than
    // returned uncut.
    const int lines = static_cast<int>(linesFor(std::max(1, width - m.left() - m.right())).size());
    return lines * metrics.lineSpacing() + m.top() + m.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QFontMetrics metrics(font());
    const QStringList lines = linesFor(area.width());
    const int total = static_cast<int>(lines.size()) * metrics.lineSpacing();
    // The lines are centred vertically as a block. When they are taller than the area, drawing
    // starts at its top.
    int y = area.top() + std::max(0, (area.height() - total) / 2);
    for (const QString& line : lines) {
        painter.drawText(QRect(area.left(), y, area.width(), metrics.lineSpacing()), alignment() | Qt::AlignVCenter,
                         line);
        y += metrics.lineSpacing();
    }
}

}  // namespace qv::app
