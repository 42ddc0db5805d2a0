#pragma once
// Element types of stored tensors. Computation runs in 32-bit float; bf16 is a storage
// type whose values widen exactly to float.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace qv::model {

enum class DType { F32, F16, BF16, F64, U8, I8, U16, I16, U32, I32, U64, I64, Bool };

// Bytes per element.
std::size_t elementSize(DType type);
// The safetensors spelling ("F32", "BF16", ...) and back; unknown names give none.
std::string_view dtypeName(DType type);
std::optional<DType> dtypeFromName(std::string_view name);

inline float bf16ToFloat(std::uint16_t bits) {
    const std::uint32_t wide = std::uint32_t(bits) << 16;
    float value;
    std::memcpy(&value, &wide, sizeof value);
    return value;
}

// Round to nearest, ties to even; NaN stays NaN.
inline std::uint16_t floatToBf16(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & 0x7fffffffu) > 0x7f800000u)
        return std::uint16_t((bits >> 16) | 0x40u);
    const std::uint32_t roundingBias = 0x7fffu + ((bits >> 16) & 1u);
    return std::uint16_t((bits + roundingBias) >> 16);
}

inline float roundToBf16(float value) {
    return bf16ToFloat(floatToBf16(value));
}

}  // namespace qv::model
