#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace qv::tracer {

// A cancel flag shared between the trace and whoever may want to stop it; copies share one flag.
class CancelToken {
  public:
    CancelToken();
    void cancel() const;
    bool is_cancelled() const;

  private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

// Receives progress of a trace. Phases: 0 segmentation, 1 fitting, 2 optimizer passes.
class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    virtual void report(uint32_t phase, float fraction) = 0;
};

// The sink a pipeline uses when its caller supplies none.
class IgnoreProgress final : public ProgressSink {
  public:
    void report(uint32_t, float) override {}
};

// What every stage receives: the cancel flag and where to report progress.
class Ctx {
  public:
    // A context nobody else can cancel, reporting nowhere.
    Ctx();
    Ctx(CancelToken token, ProgressSink& sink);

    // Throws `Error::cancelled()` when the token is set.
    void check() const;
    bool is_cancelled() const { return token_.is_cancelled(); }
    // Clamps the fraction to 0..1.
    void report(uint32_t phase, float fraction) const;
    const CancelToken& token() const { return token_; }

  private:
    CancelToken token_;
    ProgressSink* sink_;
};

}  // namespace qv::tracer
