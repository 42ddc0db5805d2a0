#pragma once
// The routed experts of a mixture-of-experts block: linear maps stacked one per expert,
// and the gated feed-forward block made of three of them. The (token, chosen expert) pairs
// are grouped by expert, so each expert's weights are read once for all its tokens: below
// kSortFromPairs pairs all experts' products stream over the pool in one pass, from there on
// each expert's tokens are multiplied as one matrix product.

#include <cstdint>
#include <string>

#include "model/nn/layers.h"

namespace qv::model {

class SwitchLinear : public QuantizableLayer {
  public:
    SwitchLinear(std::int64_t inputs, std::int64_t outputs, std::int64_t experts, bool bias);
    Kind layerKind() const override { return Kind::SwitchLinear; }
    std::int64_t inputWidth() const override { return slots_.cols; }
    void quantize(int bits, int groupSize) override { slots_.quantize(bits, groupSize); }
    void visit(ModuleVisitor& v, const std::string& path);

    std::int64_t inputs() const { return slots_.cols; }
    std::int64_t outputs() const { return slots_.rows; }
    std::int64_t experts() const { return slots_.experts; }
    bool isQuantized() const { return slots_.quantization.has_value(); }
    // y[m, outputs] = x[m, inputs]·W_eᵀ (+ bias_e), every row through expert e.
    void forward(std::int64_t expert, const float* x, std::int64_t m, float* y) const;
    WeightMatrix matrix(std::int64_t expert) const { return slots_.matrix(expert); }
    const float* biasValues(std::int64_t expert) const {
        return hasBias_ ? bias_.floats() + expert * outputs() : nullptr;
    }

  private:
    MatrixSlots slots_;
    bool hasBias_;
    Parameter bias_;
};

class SwitchGLU {
  public:
    // Pairs from which the work is grouped by expert.
    static constexpr std::int64_t kSortFromPairs = 64;

    SwitchGLU(std::int64_t inputs, std::int64_t hidden, std::int64_t experts, bool bias);
    void visit(ModuleVisitor& v, const std::string& path);

    // x [tokens, inputs] and experts [tokens, k] (ids below experts()) → [tokens, k, inputs]:
    // down_e(silu(gate_e(x))·up_e(x)) for every chosen e, not yet weighted. Throws for an
    // expert id out of range. A block `alongside` (the shared experts) is run over the same
    // rows into alongsideOut [tokens, inputs], its products in the experts' passes.
    Tensor operator()(const float* x, std::int64_t tokens, const std::int64_t* experts, std::int64_t k,
                      const GatedBlock* alongside = nullptr, float* alongsideOut = nullptr) const;

    std::int64_t experts() const { return gateProj_.experts(); }

  private:
    void pairByPair(const float* x, std::int64_t tokens, const std::int64_t* experts, std::int64_t k,
                    const GatedBlock* alongside, float* alongsideOut, float* out) const;
    void groupedByExpert(const float* x, const std::int64_t* experts, std::int64_t pairs, std::int64_t k,
                         float* out) const;

    SwitchLinear gateProj_, upProj_, downProj_;
};

}  // namespace qv::model
