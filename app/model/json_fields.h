#pragma once
// The studio's records read by the wrapper's strict rules (engine/vec_bridge/record_json.h): a
// record reads whole or throws RecordDecodingError. These helpers add what the studio's records
// need beyond single members: nested records, lists of them, and optional values left out when
// written.

#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/vec_bridge/record_json.h"

namespace qv::app::json_fields {

using Json = nlohmann::json;

// A nested record or enumeration, through its own strict from_json.
template <class T>
T nested(const RecordReader& reader, const char* key) {
    T out;
    from_json(reader.member(key), out);
    return out;
}

template <class T>
std::optional<T> optionalNested(const RecordReader& reader, const char* key) {
    return reader.has(key) ? std::optional<T>(nested<T>(reader, key)) : std::nullopt;
}

template <class T>
std::vector<T> nestedList(const RecordReader& reader, const char* key) {
    std::vector<T> out;
    for (const auto& element : reader.list(key)) {
        T value;
        from_json(element, value);
        out.push_back(std::move(value));
    }
    return out;
}

// Absent optional values are left out, never written as null.
template <class T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value)
        object[key] = *value;
}

}  // namespace qv::app::json_fields
