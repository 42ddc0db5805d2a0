#include "app/viewmodels/studio_clock.h"

#include <QTimer>

namespace qv::app {
namespace {

// A single-shot Qt timer. Dropping the handle stops it; the timer object itself is deleted by the
// event loop, so a handle may be dropped from inside its own call.
class QtStudioTimer final : public StudioTimer {
  public:
    QtStudioTimer(std::chrono::milliseconds delay, std::function<void()> fire) : timer_(new QTimer) {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, timer_, [fire = std::move(fire)] {
            const std::function<void()> call = fire;
            call();
        });
        timer_->start(std::max(delay, std::chrono::milliseconds(0)));
    }
    ~QtStudioTimer() override {
        timer_->stop();
        timer_->disconnect();
        timer_->deleteLater();
    }

  private:
    QTimer* timer_;
};

class SteadyStudioClock final : public StudioClock {
  public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<StudioTimer> startTimer(std::chrono::milliseconds delay,
                                            std::function<void()> fire) override {
        return std::make_unique<QtStudioTimer>(delay, std::move(fire));
    }
};

}  // namespace

std::unique_ptr<StudioClock> makeSteadyStudioClock() {
    return std::make_unique<SteadyStudioClock>();
}

}  // namespace qv::app
