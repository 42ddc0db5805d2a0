/*
 * Publishes the seconds since start(), refreshed on each 100 ms tick of the monotonic clock.
 * start() resets the value to zero and announces it at once; stop() halts the ticks and clears the
 * start point.
 */
#include "app/services/steady_trace_elapsed_clock.h"

namespace qv::app {

SteadyTraceElapsedClock::SteadyTraceElapsedClock(QObject* parent) : TraceElapsedClock(parent) {
    timer_.setInterval(kTickInterval);
    connect(&timer_, &QTimer::timeout, this, &SteadyTraceElapsedClock::tick);
}

void SteadyTraceElapsedClock::start() {
    startedAt_ = std::chrono::steady_clock::now();
    elapsedSeconds_ = 0;
    emit elapsedChanged();
    timer_.start();  // restarts a running timer: one tick source, however often started
}

void SteadyTraceElapsedClock::stop() {
    timer_.stop();
    startedAt_.reset();
}

void SteadyTraceElapsedClock::tick() {
    // After stop() the last elapsed value stays readable, and no further change is announced.
    if (!startedAt_)
        return;
    elapsedSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - *startedAt_).count();
    emit elapsedChanged();
}

}  // namespace qv::app
