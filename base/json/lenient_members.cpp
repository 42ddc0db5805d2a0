/*
 * Implements the lenient readers. member() is the one lookup every reader goes through, so a
 * non-object or a missing key gives nullopt everywhere. The readers for bool, integer and number
 * then accept booleans and numbers alike through numericValue, each applying its own exactness
 * rule, while strings and string arrays accept only their own JSON type.
 */
#include "base/json/lenient_members.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qv::LenientJSON {
namespace {

// Booleans map to 1.0 and 0.0, and any JSON number, including integer ones, goes through
// get<double>. An integer beyond 2^53 therefore rounds here; 9007199254740993 comes back as
// 9007199254740992.
std::optional<double> numericValue(const nlohmann::json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number())
        return value.get<double>();
    return std::nullopt;
}

}  // namespace

const nlohmann::json* member(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    // The pointer refers into `object` and stays valid only as long as that object is neither
    // changed nor destroyed.
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> readString(const nlohmann::json& object, const std::string& key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> readBool(const nlohmann::json& object, const std::string& key) {
    const auto* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    const auto number = numericValue(*value);
    // 1 or 1.0 gives true and 0 gives false, while 2 or 0.5 gives nullopt.
    if (number && (*number == 0 || *number == 1))
        return *number == 1;
    return std::nullopt;
}

std::optional<std::int64_t> readInt(const nlohmann::json& object, const std::string& key) {
    const auto* value = member(object, key);
    if (!value)
        return std::nullopt;
    // Integer members are checked without passing through a double, so large values stay exact. An
    // unsigned value above INT64_MAX, such as 9223372036854775808, gives nullopt instead of
    // wrapping to a negative.
    if (value->is_number_integer())
        return value->is_number_unsigned() &&
                       value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())
                   ? std::nullopt
                   : std::optional(value->get<std::int64_t>());
    // Only floats and booleans reach this point: 3.0 gives 3, true gives 1, and 3.5 gives nullopt.
    const auto number = numericValue(*value);
    // 2^63 is the first double past the 64-bit range.
    if (!number || *number != std::trunc(*number) || std::fabs(*number) >= 9223372036854775808.0)
        return std::nullopt;
    return std::int64_t(*number);
}

std::optional<double> readNumber(const nlohmann::json& object, const std::string& key) {
    const auto* value = member(object, key);
    return value ? numericValue(*value) : std::nullopt;
}

std::optional<std::vector<std::string>> readStringArray(const nlohmann::json& object, const std::string& key) {
    const auto* value = member(object, key);
    // std::all_of holds on an empty range, so [] yields an empty vector, not nullopt.
    if (!value || !value->is_array() ||
        !std::all_of(value->begin(), value->end(), [](const nlohmann::json& v) { return v.is_string(); }))
        return std::nullopt;
    return value->get<std::vector<std::string>>();
}

}  // namespace qv::LenientJSON
