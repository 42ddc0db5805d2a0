/*
 * Runs the routed experts. SwitchLinear applies one expert's slice of a stacked weight, and
 * SwitchGLU evaluates the gated block for each (token, chosen expert) pair. operator() checks
 * every expert id first and then takes one of two paths, chosen by the number of pairs. pairByPair
 * puts all gate and up products into one batch for multiplyTransposedAll and then all down
 * products into a second batch. groupedByExpert gives each expert's run of pairs to its own pool
 * task. Both paths gather each pair's token row into a buffer in expert order and scatter the
 * results back to the pair's own slot in the output.
 */
#include "model/nn/switch_layers.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "model/nn/ops.h"
#include "model/tensor/thread_pool.h"

namespace qv::model {

SwitchLinear::SwitchLinear(std::int64_t inputs, std::int64_t outputs, std::int64_t experts, bool bias)
    : slots_(outputs, inputs, experts), hasBias_(bias) {
    // There is one bias row of `outputs` values per expert, and biasValues(e) offsets into it by
    // e·outputs.
    bias_.shape = {experts, outputs};
}

void SwitchLinear::visit(ModuleVisitor& v, const std::string& path) {
    // The layer is reported before its weight slots, so a visitor that calls quantize at this
    // point does so before it meets the slots.
    v.quantizable(path, *this);
    slots_.visit(v, path);
    if (hasBias_)
        v.parameter(childPath(path, "bias"), bias_);
}

void SwitchLinear::forward(std::int64_t expert, const float* x, std::int64_t m, float* y) const {
    multiplyTransposed(matrix(expert), x, m, y, biasValues(expert));
}

SwitchGLU::SwitchGLU(std::int64_t inputs, std::int64_t hidden, std::int64_t experts, bool bias)
    : gateProj_(inputs, hidden, experts, bias),
      upProj_(inputs, hidden, experts, bias),
      downProj_(hidden, inputs, experts, bias) {}

void SwitchGLU::visit(ModuleVisitor& v, const std::string& path) {
    gateProj_.visit(v, childPath(path, "gate_proj"));
    upProj_.visit(v, childPath(path, "up_proj"));
    downProj_.visit(v, childPath(path, "down_proj"));
}

Tensor SwitchGLU::operator()(const float* x, std::int64_t tokens, const std::int64_t* experts, std::int64_t k,
                             const GatedBlock* alongside, float* alongsideOut) const {
    // Pair i is slot i % k of token i / k. For example, with k = 2, pair 5 is token 2's second
    // choice.
    const std::int64_t pairs = tokens * k;
    // Every id is checked before the output is allocated and before any product runs, so a bad id
    // throws without any partial work.
    for (std::int64_t i = 0; i < pairs; ++i)
        if (experts[i] < 0 || experts[i] >= this->experts())
            throw std::out_of_range("Expert id " + std::to_string(experts[i]) + " outside the " +
                                    std::to_string(this->experts()) + " experts");
    Tensor out = Tensor::floats({tokens, k, gateProj_.inputs()});
    // Below kSortFromPairs pairs, the single-pass path also folds in the shared block's products.
    // From that count on, the shared block runs on its own after the experts.
    if (pairs < kSortFromPairs) {
        pairByPair(x, tokens, experts, k, alongside, alongsideOut, out.mutableData<float>());
    } else {
        groupedByExpert(x, experts, pairs, k, out.mutableData<float>());
        if (alongside)
            alongside->forward(x, tokens, alongsideOut);
    }
    return out;
}

namespace {

// The pairs in expert order, each expert's pairs one run: run r is order[starts[r] ..< starts[r + 1]].
struct ExpertRuns {
    std::vector<std::int64_t> order, starts;
    std::int64_t count() const { return std::int64_t(starts.size()) - 1; }
};

ExpertRuns expertRuns(const std::int64_t* experts, std::int64_t pairs) {
    ExpertRuns runs;
    runs.order.resize(static_cast<std::size_t>(pairs));
    std::iota(runs.order.begin(), runs.order.end(), 0);
    // stable_sort keeps each expert's pairs in increasing pair order. For example, experts {2, 0,
    // 2, 1} give order {1, 3, 0, 2} and starts {0, 1, 2, 4}. That is three runs, and expert 2's
    // run holds pairs 0 and 2.
    std::stable_sort(runs.order.begin(), runs.order.end(),
                     [&](auto a, auto b) { return experts[a] < experts[b]; });
    for (std::int64_t i = 0; i < pairs; ++i)
        if (i == 0 || experts[runs.order[i]] != experts[runs.order[i - 1]])
            runs.starts.push_back(i);
    // This closing entry lets starts[r + 1] be the end of run r for every r. With no pairs, starts
    // is {0} and count() is 0.
    runs.starts.push_back(pairs);
    return runs;
}

}  // namespace

// Few pairs, as in one decoding step: all experts' gate and up products stream over the pool
// in one pass, then all down products in another, the block alongside's in the same passes.
// Rows of a batched decode that chose the same expert share its products, so its weights are
// read once for all of them.
void SwitchGLU::pairByPair(const float* x, std::int64_t tokens, const std::int64_t* experts, std::int64_t k,
                           const GatedBlock* alongside, float* alongsideOut, float* out) const {
    const std::int64_t pairs = tokens * k, inputs = gateProj_.inputs(), hidden = gateProj_.outputs();
    const ExpertRuns runs = expertRuns(experts, pairs);
    std::vector<float> rows(static_cast<std::size_t>(pairs * inputs)), down(rows.size());
    std::vector<float> gate(static_cast<std::size_t>(pairs * hidden)), up(gate.size());
    for (std::int64_t i = 0; i < pairs; ++i)
        std::memcpy(rows.data() + i * inputs, x + (runs.order[i] / k) * inputs, std::size_t(inputs) * 4);
    std::vector<WeightMatrix> matrices;
    // Three matrices per run plus three for the shared block are reserved up front. The products
    // keep pointers into this vector, and a reallocation by a later push_back would leave those
    // pointers dangling.
    matrices.reserve(static_cast<std::size_t>(3 * runs.count() + 3));
    std::vector<MatrixProduct> gateAndUp, downs;
    for (std::int64_t r = 0; r < runs.count(); ++r) {
        const std::int64_t begin = runs.starts[r], n = runs.starts[r + 1] - begin, e = experts[runs.order[begin]];
        matrices.push_back(gateProj_.matrix(e));
        gateAndUp.push_back(
            {&matrices.back(), rows.data() + begin * inputs, n, gate.data() + begin * hidden, gateProj_.biasValues(e)});
        matrices.push_back(upProj_.matrix(e));
        gateAndUp.push_back(
            {&matrices.back(), rows.data() + begin * inputs, n, up.data() + begin * hidden, upProj_.biasValues(e)});
        matrices.push_back(downProj_.matrix(e));
        downs.push_back(
            {&matrices.back(), gate.data() + begin * hidden, n, down.data() + begin * inputs, downProj_.biasValues(e)});
    }
    std::vector<float> alongsideGate, alongsideUp;
    if (alongside) {
        const std::int64_t inner = alongside->gate.outputs();
        alongsideGate.resize(static_cast<std::size_t>(tokens * inner));
        alongsideUp.resize(alongsideGate.size());
        for (const Linear* layer : {&alongside->gate, &alongside->up, &alongside->down}) matrices.push_back(layer->matrix());
        // The shared block's three matrices are the last three pushed.
        const WeightMatrix* m = &matrices.back() - 2;
        gateAndUp.push_back({m, x, tokens, alongsideGate.data(), alongside->gate.biasValues()});
        gateAndUp.push_back({m + 1, x, tokens, alongsideUp.data(), alongside->up.biasValues()});
        // The shared block reads x unsorted, so its down product writes straight into alongsideOut
        // in token order.
        downs.push_back({m + 2, alongsideGate.data(), tokens, alongsideOut, alongside->down.biasValues()});
    }
    // All gate and up products must be finished before swiGLU and the down batch, which read their
    // outputs.
    multiplyTransposedAll(gateAndUp);
    ops::swiGLU(gate.data(), up.data(), pairs * hidden);
    // Without an alongside block, both buffers are empty and this call does nothing.
    ops::swiGLU(alongsideGate.data(), alongsideUp.data(), std::int64_t(alongsideGate.size()));
    multiplyTransposedAll(downs);
    for (std::int64_t i = 0; i < pairs; ++i)
        std::memcpy(out + runs.order[i] * inputs, down.data() + i * inputs, std::size_t(inputs) * 4);
}

// Many pairs, as in the prompt pass: each expert's tokens gathered into one block, one expert
// a task.
void SwitchGLU::groupedByExpert(const float* x, const std::int64_t* experts, std::int64_t pairs,
                                std::int64_t k, float* out) const {
    const std::int64_t inputs = gateProj_.inputs(), hidden = gateProj_.outputs();
    const ExpertRuns runs = expertRuns(experts, pairs);
    // There is one task per run. Each task has its own scratch buffers and writes only the output
    // rows of its own pairs, so tasks share nothing they write.
    ThreadPool::shared().parallelFor(runs.count(), [&](std::int64_t run) {
        const std::int64_t begin = runs.starts[run], n = runs.starts[run + 1] - begin,
                           e = experts[runs.order[begin]];
        std::vector<float> rows(static_cast<std::size_t>(n * inputs)),
            gate(static_cast<std::size_t>(n * hidden)), up(static_cast<std::size_t>(n * hidden)),
            down(static_cast<std::size_t>(n * inputs));
        for (std::int64_t i = 0; i < n; ++i)
            std::memcpy(rows.data() + i * inputs, x + (runs.order[begin + i] / k) * inputs,
                        std::size_t(inputs) * 4);
        // All n rows of the run go through expert e as one product with m = n.
        gateProj_.forward(e, rows.data(), n, gate.data());
        upProj_.forward(e, rows.data(), n, up.data());
        ops::swiGLU(gate.data(), up.data(), n * hidden);
        downProj_.forward(e, gate.data(), n, down.data());
        for (std::int64_t i = 0; i < n; ++i)
            std::memcpy(out + runs.order[begin + i] * inputs, down.data() + i * inputs,
                        std::size_t(inputs) * 4);
    });
}

}  // namespace qv::model
