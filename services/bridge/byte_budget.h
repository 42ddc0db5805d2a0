#pragma once
// A number of bytes that many requests share, such as the memory all request bodies together may
// take: each takes its share before it uses the memory and gives it back when done with it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace qv {

class ByteBudget : public std::enable_shared_from_this<ByteBudget> {
  public:
    // The share returns to the budget when the last copy of it goes; the budget lives until then.
    using Hold = std::shared_ptr<const void>;

    static std::shared_ptr<ByteBudget> create(std::uint64_t limit);

    // A hold on `bytes` when that many are free, else nothing; holding 0 bytes always succeeds.
    std::optional<Hold> tryHold(std::uint64_t bytes);
    std::uint64_t held() const { return held_.load(); }
    std::uint64_t limit() const { return limit_; }

  private:
    explicit ByteBudget(std::uint64_t limit) : limit_(limit) {}

    const std::uint64_t limit_;
    std::atomic<std::uint64_t> held_{0};
};

}  // namespace qv
