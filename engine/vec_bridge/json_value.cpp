/*
 * Reads and writes the JSONValue variant. Each accessor returns a value only for its matching
 * alternative, and the conversions recurse through arrays and objects, mapping each nlohmann kind
 * to one alternative.
 */
#include "engine/vec_bridge/json_value.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/json/record_families.h"

namespace qv {
namespace {

// Beyond ±2^63 a rounded double has no 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

}  // namespace

std::optional<double> JSONValue::doubleValue() const {
    if (const auto* number = std::get_if<double>(&value)) return *number;
    return std::nullopt;
}

std::optional<int64_t> JSONValue::intValue() const {
    const auto number = doubleValue();
    if (!number) return std::nullopt;
    // Example: 2.5 rounds to 3 and -2.5 to -3; 1e19 rounds to itself and is then refused by the
    // range test.
    const double rounded = std::round(*number);
    // The test is negated so that a NaN, which fails every comparison, is refused too; 2^63 itself
    // is excluded because int64_t reaches only 2^63 - 1.
    if (!(rounded >= -kInt64Limit && rounded < kInt64Limit)) return std::nullopt;
    return static_cast<int64_t>(rounded);
}

std::optional<std::string> JSONValue::stringValue() const {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const {
    if (const auto* flag = std::get_if<bool>(&value)) return *flag;
    return std::nullopt;
}

std::optional<JSONValue> JSONValue::operator[](const std::string& key) const {
    const auto* object = std::get_if<Object>(&value);
    if (!object) return std::nullopt;
    const auto member = object->find(key);
    if (member == object->end()) return std::nullopt;
    return member->second;
}

void to_json(nlohmann::json& json, const JSONValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, JSONValue::Null>) {
                json = nullptr;
            } else if constexpr (std::is_same_v<T, JSONValue::Object>) {
                json = nlohmann::json::object();
                // std::map iterates in key order, so object keys are written sorted.
                for (const auto& [key, member] : v) json[key] = member;
            } else if constexpr (std::is_same_v<T, JSONValue::Array>) {
                json = nlohmann::json::array();
                for (const auto& element : v) json.push_back(element);
            } else if constexpr (std::is_same_v<T, double>) {
                // Doubles go through finiteForEncoding, labelled with the type name; strings and
                // booleans are assigned as they are.
                json = finiteForEncoding(v, "JSONValue");
            } else {
                json = v;
            }
        },
        value.value);
}

void from_json(const nlohmann::json& json, JSONValue& value) {
    if (json.is_null()) {
        value = JSONValue{};
    } else if (json.is_boolean()) {
        value = JSONValue{json.get<bool>()};
    } else if (json.is_number()) {
        // Every number, integer or unsigned included, is read as a double, so integers beyond 2^53
        // lose precision.
        value = JSONValue{json.get<double>()};
    } else if (json.is_string()) {
        value = JSONValue{json.get<std::string>()};
    } else if (json.is_array()) {
        JSONValue::Array array;
        array.reserve(json.size());
        for (const auto& element : json) from_json(element, array.emplace_back());
        value = JSONValue{std::move(array)};
    } else if (json.is_object()) {
        JSONValue::Object object;
        for (const auto& [key, member] : json.items()) from_json(member, object[key]);
        value = JSONValue{std::move(object)};
    } else {
        // Reached only for kinds outside the six checks above, such as binary or discarded values.
        throw RecordDecodingError("Invalid JSONValue");
    }
}

}  // namespace qv
