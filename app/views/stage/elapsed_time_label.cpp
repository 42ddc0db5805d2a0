/*
 * Formats elapsed seconds to one decimal as shown and spoken text, and keeps a label in step with
 * a trace clock by re-reading it on each elapsedChanged signal.
 */
#include "app/views/stage/elapsed_time_label.h"

#include "app/services/trace_elapsed_clock.h"
#include "app/views/stage/stage_style.h"

namespace qv::app {
namespace {

constexpr int kElapsedMinimumWidth = 44;

}  // namespace

QString elapsedTimeText(double seconds) {
    // QString::number ignores the locale, so 12.34 always gives "12.3s" with a point.
    return QString::number(seconds, 'f', 1) + QLatin1Char('s');
}

QString elapsedTimeSpoken(double seconds) {
    return QString::number(seconds, 'f', 1) + QStringLiteral(" seconds");
}

// The clock is held by reference, so it must outlive the label.
ElapsedTimeLabel::ElapsedTimeLabel(TraceElapsedClock& clock, QWidget* parent) : QLabel(parent), clock_(clock) {
    setTextFormat(Qt::PlainText);
    setFont(stageFont(TextStyle::caption, QFont::Normal, true));
    setLabelColour(this, secondaryTextColor());
    setMinimumWidth(kElapsedMinimumWidth);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAccessibleName(QStringLiteral("Elapsed time"));
    connect(&clock_, &TraceElapsedClock::elapsedChanged, this, &ElapsedTimeLabel::showElapsed);
    // Shows the clock's current value at once, so the label is not blank before the first tick.
    showElapsed();
}

void ElapsedTimeLabel::showElapsed() {
    const double seconds = clock_.elapsedSeconds();
    setText(elapsedTimeText(seconds));
    setAccessibleDescription(elapsedTimeSpoken(seconds));
}

}  // namespace qv::app
