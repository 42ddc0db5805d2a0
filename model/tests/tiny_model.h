#pragma once
// A tiny configuration of the whole model that still lays out the 32 × 32 prompt grid
// from a 2048 canvas, filled with random weights.

#include <memory>

#include "model/tessaly_svg_model.h"
#include "model/tensor/tests/reference.h"
#include "model/weights/parameter_update.h"
#include "model/weights/random_checkpoint.h"
#include "model/weights/tiny_checkpoint.h"

namespace qv::model::testing {

inline TessalySVGModelConfig tinyConfig() { return tinyModelConfig(); }

inline std::unique_ptr<TessalySVGModel> randomModel(
    const TessalySVGModelConfig& config, std::optional<QuantizationSpec> quantization = std::nullopt,
    std::uint64_t seed = 7) {
    auto model = std::make_unique<TessalySVGModel>(config);
    if (quantization)
        model->quantize(*quantization);
    RandomCheckpointOptions options;
    options.seed = seed;
    options.quantization = quantization;
    model->loadTensors(randomCheckpointTensors(*model, options));
    return model;
}

// Fills one module's slots with random values through the strict update.
template <class Module>
void fillRandom(Module& module, std::uint32_t seed) {
    struct Collect : ModuleVisitor {
        std::map<std::string, Tensor> tensors;
        std::uint32_t seed = 0;
        void parameter(const std::string& path, Parameter& p) override {
            tensors[path] = randomTensor(p.shape, seed++, 0.3f);
        }
    } collect;
    collect.seed = seed;
    module.visit(collect, "");
    updateParameters([&](ModuleVisitor& v) { module.visit(v, ""); }, collect.tensors);
}

}  // namespace qv::model::testing
