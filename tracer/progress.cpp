#include "tracer/progress.h"

#include <algorithm>

#include "tracer/error.h"

namespace qv::tracer {

CancelToken::CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

void CancelToken::cancel() const {
    flag_->store(true, std::memory_order_relaxed);
}

bool CancelToken::is_cancelled() const {
    return flag_->load(std::memory_order_relaxed);
}

namespace {

// Made on first use rather than as the program starts: every command's start would pay for it.
ProgressSink& nowhere() {
    static IgnoreProgress sink;
    return sink;
}

}  // namespace

Ctx::Ctx() : sink_(&nowhere()) {}

Ctx::Ctx(CancelToken token, ProgressSink& sink) : token_(std::move(token)), sink_(&sink) {}

void Ctx::check() const {
    if (token_.is_cancelled())
        throw Error::cancelled();
}

void Ctx::report(uint32_t phase, float fraction) const {
    // NaN fails both comparisons; treat it as no progress.
    float clamped = fraction >= 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    sink_->report(phase, clamped);
}

}  // namespace qv::tracer
