#pragma once
// The trace clock over the monotonic clock and a 100 ms timer of the GUI thread's event loop: a
// change of the wall clock during a trace does not change its elapsed time.

#include <chrono>
#include <optional>

#include <QTimer>

#include "app/services/trace_elapsed_clock.h"

namespace qv::app {

class SteadyTraceElapsedClock final : public TraceElapsedClock {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kTickInterval{100};

    explicit SteadyTraceElapsedClock(QObject* parent = nullptr);

    double elapsedSeconds() const override { return elapsedSeconds_; }
    bool isRunning() const override { return startedAt_.has_value(); }
    void start() override;
    void stop() override;

  private:
    void tick();

    QTimer timer_;
    std::optional<std::chrono::steady_clock::time_point> startedAt_;
    double elapsedSeconds_ = 0;
};

}  // namespace qv::app
