#pragma once

#include <cstdint>

#include "tracer/ir/vector.h"

namespace qv::tracer {

// Cleans a finished document before it is written.
class OptimizerPass {
  public:
    virtual ~OptimizerPass() = default;
    virtual void run(VectorDocument& doc) const = 0;
};

// Rounds every coordinate to `precision` decimals, halves away from zero.
class QuantizePass final : public OptimizerPass {
  public:
    explicit QuantizePass(uint32_t precision) : precision_(precision) {}
    void run(VectorDocument& doc) const override;
    uint32_t precision() const { return precision_; }

  private:
    uint32_t precision_;
};

// Drops repeated and collinear line points, outlines left without drawing commands and
// shapes left without outlines.
class CleanupPass final : public OptimizerPass {
  public:
    void run(VectorDocument& doc) const override;
};

}  // namespace qv::tracer
