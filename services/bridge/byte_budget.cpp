#include "services/bridge/byte_budget.h"

namespace qv {

std::shared_ptr<ByteBudget> ByteBudget::create(std::uint64_t limit) {
    return std::shared_ptr<ByteBudget>(new ByteBudget(limit));
}

std::optional<ByteBudget::Hold> ByteBudget::tryHold(std::uint64_t bytes) {
    if (bytes == 0)
        return Hold();
    std::uint64_t held = held_.load();
    do {
        if (bytes > limit_ || held > limit_ - bytes)
            return std::nullopt;
    } while (!held_.compare_exchange_weak(held, held + bytes));
    // The hold points at the budget itself and keeps it alive; its deleter gives the bytes back.
    std::shared_ptr<ByteBudget> self = shared_from_this();
    ByteBudget* budget = self.get();
    return Hold(budget, [self = std::move(self), bytes](const void*) { self->held_.fetch_sub(bytes); });
}

}  // namespace qv
