#pragma once
// A studio clock that moves only when the test says: advance() runs every call that falls due,
// in time order (calls due at the same time in the order they were started), each with now() at
// its own time. A call may start or drop timers, its own included.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "app/viewmodels/studio_clock.h"

namespace qv::app::testing {

class ManualStudioClock final : public StudioClock {
  public:
    TimePoint now() const override { return now_; }

    std::unique_ptr<StudioTimer> startTimer(std::chrono::milliseconds delay,
                                            std::function<void()> fire) override {
        const auto due = now_ + std::max(delay, std::chrono::milliseconds(0));
        const Key key{due, nextSequence_++};
        pending_->emplace(key, std::move(fire));
        return std::make_unique<Handle>(pending_, key);
    }

    // Moves the time forward by `step`, running what falls due on the way.
    void advance(std::chrono::milliseconds step) {
        const TimePoint target = now_ + step;
        while (!pending_->empty() && pending_->begin()->first.first <= target) {
            auto next = pending_->begin();
            now_ = next->first.first;
            std::function<void()> fire = std::move(next->second);
            pending_->erase(next);
            fire();
        }
        now_ = target;
    }

    // Calls waiting to fall due.
    std::size_t pendingCount() const { return pending_->size(); }

  private:
    using Key = std::pair<TimePoint, std::uint64_t>;
    using Pending = std::map<Key, std::function<void()>>;

    class Handle final : public StudioTimer {
      public:
        Handle(std::weak_ptr<Pending> pending, Key key) : pending_(std::move(pending)), key_(key) {}
        ~Handle() override {
            if (auto pending = pending_.lock())
                pending->erase(key_);
        }

      private:
        std::weak_ptr<Pending> pending_;
        Key key_;
    };

    TimePoint now_{std::chrono::hours(1000)};
    std::uint64_t nextSequence_ = 0;
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

}  // namespace qv::app::testing
