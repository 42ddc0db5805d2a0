#pragma once
// Strict readers and writers for the app's JSON records. A record reads as a whole or not at
// all: a required key that is missing or null, or any value of the wrong JSON type, throws
// RecordDecodeError naming the key. Optional keys may be missing or null; keys with a default
// take it when missing or null. Unknown keys are ignored, and key lookup is exact.

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::app {

class RecordDecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace json_fields {

using Json = nlohmann::json;

[[noreturn]] inline void fail(const std::string& key, const char* expected) {
    throw RecordDecodeError("The value under \"" + key + "\" is missing or is not " + expected + ".");
}

// Each Reader<T> turns one present, non-null JSON value into T or throws. Records and
// enumerations read through their own from_json, which is strict in the same way.
template <class T>
struct Reader {
    static T read(const Json& value, const std::string&) {
        T out;
        from_json(value, out);
        return out;
    }
};

template <>
struct Reader<std::string> {
    static std::string read(const Json& value, const std::string& key) {
        if (!value.is_string())
            fail(key, "a string");
        return value.get<std::string>();
    }
};

template <>
struct Reader<bool> {
    static bool read(const Json& value, const std::string& key) {
        if (!value.is_boolean())
            fail(key, "true or false");
        return value.get<bool>();
    }
};

template <>
struct Reader<double> {
    static double read(const Json& value, const std::string& key) {
        if (!value.is_number())
            fail(key, "a number");
        return value.get<double>();
    }
};

// An integer may be written 12 or 12.0, never 12.5.
template <>
struct Reader<std::int64_t> {
    static std::int64_t read(const Json& value, const std::string& key) {
        if (value.is_number_integer())
            return value.get<std::int64_t>();
        if (value.is_number_float()) {
            const double number = value.get<double>();
            // 2^63 bounds what fits in the field; beyond it the value is not this field's.
            if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.2e18)
                return static_cast<std::int64_t>(number);
        }
        fail(key, "a whole number");
    }
};

template <class T>
struct Reader<std::vector<T>> {
    static std::vector<T> read(const Json& value, const std::string& key) {
        if (!value.is_array())
            fail(key, "an array");
        std::vector<T> out;
        out.reserve(value.size());
        for (const auto& element : value) out.push_back(Reader<T>::read(element, key));
        return out;
    }
};

inline const Json* present(const Json& object, const char* key) {
    if (!object.is_object())
        throw RecordDecodeError("A record must be a JSON object.");
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

template <class T>
T required(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (value == nullptr)
        throw RecordDecodeError(std::string("The required key \"") + key + "\" is missing.");
    return Reader<T>::read(*value, key);
}

template <class T>
std::optional<T> optional(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (value == nullptr)
        return std::nullopt;
    return Reader<T>::read(*value, key);
}

template <class T>
T withDefault(const Json& object, const char* key, T fallback) {
    return optional<T>(object, key).value_or(std::move(fallback));
}

// Absent optional values are left out, never written as null.
template <class T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value)
        object[key] = *value;
}

}  // namespace json_fields
}  // namespace qv::app
