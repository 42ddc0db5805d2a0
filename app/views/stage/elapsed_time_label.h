#pragma once
// The running trace's elapsed seconds ("12.3s"), redrawn on every tick of the trace clock and
// keeping its last value once the clock stops.

#include <QLabel>

namespace qv::app {

class TraceElapsedClock;

// "12.3s" and "12.3 seconds", with a point whatever the locale.
QString elapsedTimeText(double seconds);
QString elapsedTimeSpoken(double seconds);

class ElapsedTimeLabel : public QLabel {
    Q_OBJECT

  public:
    explicit ElapsedTimeLabel(TraceElapsedClock& clock, QWidget* parent = nullptr);

  private:
    void showElapsed();

    TraceElapsedClock& clock_;
};

}  // namespace qv::app
