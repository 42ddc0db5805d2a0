#pragma once
// The decoder's feed-forward blocks: the dense gated block and the mixture-of-experts
// block (a router over the routed experts plus always-on shared experts).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/config/model_config.h"
#include "model/nn/layers.h"
#include "model/nn/switch_layers.h"

namespace qv::model {

class DeepseekMLP {
  public:
    DeepseekMLP(std::int64_t hiddenSize, std::int64_t intermediateSize);
    void visit(ModuleVisitor& v, const std::string& path);
    // down(silu(gate(x))·up(x)) for `rows` rows of x.
    void forward(const float* x, std::int64_t rows, float* out) const;
    GatedBlock block() const { return {gateProj_, upProj_, downProj_}; }

  private:
    Linear gateProj_, upProj_, downProj_;
};

// The router's weight [experts, hidden], held in 32-bit float whatever the checkpoint
// stores, so expert choice is computed in 32-bit float in every precision.
class MoEGate {
  public:
    MoEGate(std::int64_t hiddenSize, std::int64_t nRoutedExperts);
    void visit(ModuleVisitor& v, const std::string& path) { v.parameter(childPath(path, "weight"), weight_); }
    // The softmax of x·weightᵀ over the experts, [rows, experts].
    std::vector<float> scores(const float* x, std::int64_t rows) const;
    const Tensor& weight() const { return weight_.value; }

  private:
    std::int64_t experts_;
    Parameter weight_;
};

class OfficialMoE {
  public:
    explicit OfficialMoE(const TessalySVGModelConfig::TextConfig& config);
    void visit(ModuleVisitor& v, const std::string& path);
    void forward(const float* x, std::int64_t rows, float* out) const;

    // The k largest scores of each row: their expert ids and the scores themselves, not
    // renormalised. Equal scores at the boundary go to the lower expert id.
    struct Routing {
        std::vector<std::int64_t> experts;
        std::vector<float> weights;
    };
    Routing route(const float* x, std::int64_t rows) const;

    const MoEGate& gate() const { return gate_; }
    bool hasSharedExperts() const { return sharedExperts_.has_value(); }

  private:
    std::int64_t hidden_, numExpertsPerTok_;
    SwitchGLU switchMLP_;
    MoEGate gate_;
    std::optional<DeepseekMLP> sharedExperts_;
};

}  // namespace qv::model
