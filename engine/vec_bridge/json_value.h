#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qv {

// Any JSON value; carries the free-form metadata of a preset bundle. Objects compare as
// unordered maps, numbers as 64-bit floats.
struct JSONValue {
    using Object = std::map<std::string, JSONValue>;
    using Array = std::vector<JSONValue>;
    struct Null {
        friend bool operator==(Null, Null) { return true; }
    };
    using Value = std::variant<std::string, double, bool, Object, Array, Null>;

    Value value = Null{};

    JSONValue() = default;
    JSONValue(Value v) : value(std::move(v)) {}

    std::optional<double> doubleValue() const;
    // The number rounded half away from zero (2.5 gives 3); absent also when it does not fit.
    std::optional<int64_t> intValue() const;
    std::optional<std::string> stringValue() const;
    std::optional<bool> boolValue() const;
    // The member under `key` of an object; absent for a missing key or a value of another kind.
    std::optional<JSONValue> operator[](const std::string& key) const;

    friend bool operator==(const JSONValue&, const JSONValue&) = default;
};

// Written as the value itself. Reading takes null, a boolean, a number, a string, an array or
// an object in that order of trial, and fails with "Invalid JSONValue" for anything else.
void to_json(nlohmann::json& json, const JSONValue& value);
void from_json(const nlohmann::json& json, JSONValue& value);

}  // namespace qv
