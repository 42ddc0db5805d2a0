#pragma once
// A clock the test moves by hand: start() and stop() are counted and change only the running
// flag and the zero of a start; the elapsed seconds are what the test sets.

#include "app/services/trace_elapsed_clock.h"

namespace qv::app::testing {

class FakeTraceElapsedClock : public TraceElapsedClock {
  public:
    using TraceElapsedClock::TraceElapsedClock;

    int startCalls = 0;
    int stopCalls = 0;

    // A tick of the running clock.
    void setElapsed(double seconds) {
        elapsed_ = seconds;
        emit elapsedChanged();
    }

    double elapsedSeconds() const override { return elapsed_; }
    bool isRunning() const override { return running_; }
    void start() override {
        ++startCalls;
        running_ = true;
        setElapsed(0);
    }
    void stop() override {
        ++stopCalls;
        running_ = false;
    }

  private:
    double elapsed_ = 0;
    bool running_ = false;
};

}  // namespace qv::app::testing
