/*
 * Maps each element type to its byte size and safetensors spelling through one constant table.
 * Lookups search it linearly in either direction.
 */
#include "model/tensor/dtype.h"

#include <array>
#include <utility>

namespace qv::model {
namespace {

struct DTypeInfo {
    DType type;
    std::string_view name;
    std::size_t size;
};

constexpr std::array<DTypeInfo, 13> kTypes{{
    {DType::F32, "F32", 4},
    {DType::F16, "F16", 2},
    {DType::BF16, "BF16", 2},
    {DType::F64, "F64", 8},
    {DType::U8, "U8", 1},
    {DType::I8, "I8", 1},
    {DType::U16, "U16", 2},
    {DType::I16, "I16", 2},
    {DType::U32, "U32", 4},
    {DType::I32, "I32", 4},
    {DType::U64, "U64", 8},
    {DType::I64, "I64", 8},
    {DType::Bool, "BOOL", 1},
}};

const DTypeInfo& info(DType type) {
    for (const auto& entry : kTypes)
        if (entry.type == type)
            return entry;
    // Reached only for a value outside the table's enumerators, which then reads as F32 with size
    // 4.
    return kTypes[0];
}

}  // namespace

std::size_t elementSize(DType type) {
    return info(type).size;
}

std::string_view dtypeName(DType type) {
    return info(type).name;
}

std::optional<DType> dtypeFromName(std::string_view name) {
    for (const auto& entry : kTypes)
        if (entry.name == name)
            return entry.type;
    // Matching is exact and case-sensitive, so "bf16" or "Bool" give none.
    return std::nullopt;
}

}  // namespace qv::model
