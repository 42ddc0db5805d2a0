#pragma once
// The library's result records as JSON text: compact, members in the order the record gives
// them, whole numbers of floating-point fields with one decimal (100.0), values that are not
// finite as null.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace qv::vec {

// Throws FfiFailure with `failure_prefix` followed by the writer's description when the value
// cannot be written (text that is not UTF-8).
std::string write_compact_json(const nlohmann::ordered_json& value, std::string_view failure_prefix);

}  // namespace qv::vec
