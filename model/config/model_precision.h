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

// The raw value in capitals, as reports name a checkpoint: "Q8" or "BF16".
inline std::string capitalName(MLXModelPrecision precision) {
    return precision == MLXModelPrecision::q8 ? "Q8" : "BF16";
}

// Only the exact raw values name a precision: "Q8" does not.
inline std::optional<MLXModelPrecision> precisionFromRawValue(std::string_view text) {
    if (text == "q8")
        return MLXModelPrecision::q8;
    if (text == "bf16")
        return MLXModelPrecision::bf16;
    return std::nullopt;
}

// A precision as a user types it (an option value): blanks and line ends around it and the
// letter case do not matter, so " BF16\n" is bf16.
inline std::optional<MLXModelPrecision> precisionFromUserText(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return std::nullopt;
    std::string folded(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return precisionFromRawValue(folded);
}

}  // namespace qv::model
