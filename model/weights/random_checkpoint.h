#pragma once
// Random checkpoint tensors for a model tree, one per parameter slot, with the names,
// shapes and element types the loader expects: plain matrices uniform with standard
// deviation 1/√inputs, packed layers random words whose scales and offsets give weights in
// ±1/√inputs, norm weights near 1, other vectors small. For benchmarks, tests and tiny
// checkpoints written with writeSafetensors; never a trained model.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "model/nn/layers.h"
#include "model/tensor/tensor.h"
#include "model/tessaly_svg_model.h"

namespace qv::model {

struct RandomCheckpointOptions {
    std::uint64_t seed = 1;
    // The quantisation the tree was quantised with, when it was.
    std::optional<QuantizationSpec> quantization;
    // Element type of the plain matrices: F32 or BF16.
    DType matrixType = DType::F32;
};

// `model` must be quantised already when options.quantization is set.
std::map<std::string, Tensor> randomCheckpointTensors(TessalySVGModel& model,
                                                      const RandomCheckpointOptions& options);

}  // namespace qv::model
