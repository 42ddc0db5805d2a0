#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qv::model {

// The two checkpoint precisions, q8 first: q8 checkpoints store the quantisable layers
// packed, bf16 checkpoints store every layer plain.
enum class MLXModelPrecision { q8, bf16 };

// Every precision in listing order.
inline constexpr std::array<MLXModelPrecision, 2> kAllPrecisions{MLXModelPrecision::q8, MLXModelPrecision::bf16};

// "q8" or "bf16".
inline std::string rawValue(MLXModelPrecision precision) {
    return precision == MLXModelPrecision::q8 ? "q8" : "bf16";
}

// Only the exact raw values name a precision: "Q8" does not.
inline std::optional<MLXModelPrecision> precisionFromRawValue(std::string_view text) {
    if (text == "q8")
        return MLXModelPrecision::q8;
    if (text == "bf16")
        return MLXModelPrecision::bf16;
    return std::nullopt;
}

}  // namespace qv::model
