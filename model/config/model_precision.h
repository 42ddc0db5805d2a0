#pragma once

namespace qv::model {

// The two checkpoint precisions, q8 first: q8 checkpoints store the quantisable layers
// packed, bf16 checkpoints store every layer plain.
enum class MLXModelPrecision { q8, bf16 };

}  // namespace qv::model
