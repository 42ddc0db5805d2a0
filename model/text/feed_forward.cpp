/*
 * Implements the dense gated feed-forward block and the mixture-of-experts block. In the expert
 * path, the gate scores each row in 32-bit float, route keeps the k best experts per row, and
 * switchMLP_ runs those experts, receiving the shared experts' block when one exists. The routed
 * outputs, each weighted by its score, are then added into out. The dense block doubles as the
 * shared experts and passes them on through block().
 */
#include "model/text/feed_forward.h"

#include <algorithm>
#include <numeric>

#include "model/nn/ops.h"

namespace qv::model {

DeepseekMLP::DeepseekMLP(std::int64_t hiddenSize, std::int64_t intermediateSize)
    : gateProj_(hiddenSize, intermediateSize, false),
      upProj_(hiddenSize, intermediateSize, false),
      downProj_(intermediateSize, hiddenSize, false) {}

void DeepseekMLP::visit(ModuleVisitor& v, const std::string& path) {
    gateProj_.visit(v, childPath(path, "gate_proj"));
    upProj_.visit(v, childPath(path, "up_proj"));
    downProj_.visit(v, childPath(path, "down_proj"));
}

// The same GatedBlock view of the three projections is handed to the expert path as the shared
// block.
void DeepseekMLP::forward(const float* x, std::int64_t rows, float* out) const {
    block().forward(x, rows, out);
}

MoEGate::MoEGate(std::int64_t hiddenSize, std::int64_t nRoutedExperts) : experts_(nRoutedExperts) {
    // Only the shape is set here; the value arrives through visit when weights are loaded.
    weight_.shape = {nRoutedExperts, hiddenSize};
}

std::vector<float> MoEGate::scores(const float* x, std::int64_t rows) const {
    std::vector<float> s(static_cast<std::size_t>(rows * experts_));
    // The result is rows × experts logits, then a softmax per row: with two experts and logits 0
    // and ln 3, the row becomes 0.25 and 0.75.
    multiplyTransposed(WeightMatrix(weight_.value), x, rows, s.data());
    ops::softmax(s.data(), rows, experts_);
    return s;
}

OfficialMoE::OfficialMoE(const TessalySVGModelConfig::TextConfig& c)
    : hidden_(c.hiddenSize),
      numExpertsPerTok_(c.numExpertsPerTok),
      switchMLP_(c.hiddenSize, c.moeIntermediateSize, c.nRoutedExperts, false),
      gate_(c.hiddenSize, c.nRoutedExperts) {
    // All shared experts are run as one block whose inner width is the sum of theirs, for example
    // 2 experts of width 32 become one block of width 64.
    if (c.nSharedExperts > 0)
        sharedExperts_.emplace(c.hiddenSize, c.moeIntermediateSize * c.nSharedExperts);
}

void OfficialMoE::visit(ModuleVisitor& v, const std::string& path) {
    switchMLP_.visit(v, childPath(path, "switch_mlp"));
    gate_.visit(v, childPath(path, "gate"));
    if (sharedExperts_)
        sharedExperts_->visit(v, childPath(path, "shared_experts"));
}

OfficialMoE::Routing OfficialMoE::route(const float* x, std::int64_t rows) const {
    const std::int64_t experts = switchMLP_.experts(), k = numExpertsPerTok_;
    const std::vector<float> scores = gate_.scores(x, rows);
    Routing r;
    r.experts.resize(static_cast<std::size_t>(rows * k));
    r.weights.resize(static_cast<std::size_t>(rows * k));
    std::vector<std::int64_t> order(static_cast<std::size_t>(experts));
    for (std::int64_t t = 0; t < rows; ++t) {
        const float* s = scores.data() + t * experts;
        std::iota(order.begin(), order.end(), 0);
        // Only the first k positions are sorted, highest score first and ties to the lower id:
        // scores {0.3, 0.3, 0.4} with k = 2 give experts 2 and 0, weighted 0.4 and 0.3.
        std::partial_sort(order.begin(), order.begin() + k, order.end(),
                          [&](auto a, auto b) { return s[a] > s[b] || (s[a] == s[b] && a < b); });
        for (std::int64_t j = 0; j < k; ++j) {
            r.experts[std::size_t(t * k + j)] = order[std::size_t(j)];
            r.weights[std::size_t(t * k + j)] = s[order[std::size_t(j)]];
        }
    }
    return r;
}

void OfficialMoE::forward(const float* x, std::int64_t rows, float* out) const {
    const std::int64_t k = numExpertsPerTok_;
    const Routing routing = route(x, rows);
    // The loop below adds into out with +=, so out must hold a starting value; without shared
    // experts it is zeroed, and otherwise switchMLP_ is given the shared block and out.
    std::optional<GatedBlock> shared;
    if (sharedExperts_)
        shared.emplace(sharedExperts_->block());
    else
        std::fill(out, out + rows * hidden_, 0.0f);
    // y holds one hidden-wide row per (token, choice) pair, in the same order as routing.experts.
    const Tensor y = switchMLP_(x, rows, routing.experts.data(), k, shared ? &*shared : nullptr, out);
    const float* ys = y.data<float>();
    for (std::int64_t t = 0; t < rows; ++t)
        for (std::int64_t j = 0; j < k; ++j) {
            const float w = routing.weights[std::size_t(t * k + j)];
            const float* yj = ys + (t * k + j) * hidden_;
            float* o = out + t * hidden_;
            // The weights are the raw softmax scores of the chosen experts, so for k less than the
            // number of experts they usually sum to less than 1.
            for (std::int64_t i = 0; i < hidden_; ++i) o[i] += w * yj[i];
        }
}

}  // namespace qv::model
