#pragma once
// The one clock the view model reads for everything that waits or measures: the debounce of edit
// renders, the undo coalescing window, the toast's display time, the throttle of streamed SVG and
// the download speed. The studio runs on a steady clock with Qt timers; tests move a hand-driven
// one (app/viewmodels/testing/manual_studio_clock.h).

#include <chrono>
#include <functional>
#include <memory>

namespace qv::app {

// A pending call of the clock. Dropping the handle cancels the call if it has not run yet.
class StudioTimer {
  public:
    virtual ~StudioTimer() = default;
};

class StudioClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~StudioClock() = default;

    virtual TimePoint now() const = 0;

    // Calls `fire` once, on the GUI thread, `delay` from now (at once for zero or less, but never
    // from inside this call), unless the handle is dropped before.
    [[nodiscard]] virtual std::unique_ptr<StudioTimer> startTimer(std::chrono::milliseconds delay,
                                                                  std::function<void()> fire) = 0;
};

// The studio's clock: the steady clock, with a single-shot Qt timer for each call. Used on the
// GUI thread, whose event loop fires the timers.
std::unique_ptr<StudioClock> makeSteadyStudioClock();

}  // namespace qv::app
