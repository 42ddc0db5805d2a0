/*
 * Wraps one JSON object together with its document's name and its dotted path, so every type error
 * or missing key names where it happened. An absent key and a null value are treated alike.
 * Optional readers then leave the target unchanged, while required readers throw JSONRecordError.
 * Nested objects and array elements get their own readers with longer paths. The reader holds a
 * reference to the JSON value, so that value must outlive it.
 */
#include "model/io/json_record.h"

#include <cmath>

namespace qv::model {

using nlohmann::json;

JSONRecordReader::JSONRecordReader(const json& value, std::string document, std::string path)
    : value_(value), document_(std::move(document)), path_(std::move(path)) {
    // A top-level reader has an empty path, so the message says "the document" instead of an empty
    // name.
    if (!value_.is_object())
        fail(path_.empty() ? "the document" : path_, "an object");
}

void JSONRecordReader::optional(const char* key, std::int64_t& target) const {
    if (const json* v = find(key))
        target = asInteger(*v, keyPath(key));
}

void JSONRecordReader::optional(const char* key, float& target) const {
    // Reading through number() gives a non-number the same error message; narrowing to float may
    // lose precision.
    if (find(key))
        target = float(number(key));
}

void JSONRecordReader::optional(const char* key, bool& target) const {
    if (find(key))
        target = boolean(key);
}

void JSONRecordReader::optional(const char* key, std::string& target) const {
    if (const json* v = find(key))
        target = asText(*v, keyPath(key));
}

void JSONRecordReader::optional(const char* key, std::vector<std::int64_t>& target) const {
    if (!find(key))
        return;
    // Building into a local list leaves target unchanged when any element fails.
    std::vector<std::int64_t> list;
    // Element errors name the member as "key[]", without the index.
    for (const json& element : array(key)) list.push_back(asInteger(element, keyPath(key) + "[]"));
    target = std::move(list);
}

void JSONRecordReader::optional(const char* key, std::optional<std::int64_t>& target) const {
    if (const json* v = find(key))
        target = asInteger(*v, keyPath(key));
}

void JSONRecordReader::optional(const char* key, std::optional<std::string>& target) const {
    if (const json* v = find(key))
        target = asText(*v, keyPath(key));
}

void JSONRecordReader::optional(const char* key, std::optional<double>& target) const {
    if (find(key))
        target = number(key);
}

bool JSONRecordReader::has(const char* key) const { return find(key) != nullptr; }

JSONRecordReader JSONRecordReader::object(const char* key) const {
    // The child keeps the document name and extends the path, so "language_config" becomes the
    // prefix of "language_config.hidden_size".
    return JSONRecordReader(required(key), document_, keyPath(key));
}

const json& JSONRecordReader::array(const char* key) const {
    const json& v = required(key);
    if (!v.is_array())
        fail(keyPath(key), "an array");
    return v;
}

std::int64_t JSONRecordReader::integer(const char* key) const { return asInteger(required(key), keyPath(key)); }

double JSONRecordReader::number(const char* key) const {
    const json& v = required(key);
    if (!v.is_number())
        fail(keyPath(key), "a number");
    return v.get<double>();
}

bool JSONRecordReader::boolean(const char* key) const {
    const json& v = required(key);
    if (!v.is_boolean())
        fail(keyPath(key), "a boolean");
    return v.get<bool>();
}

std::string JSONRecordReader::text(const char* key) const { return asText(required(key), keyPath(key)); }

std::vector<std::string> JSONRecordReader::texts(const char* key) const {
    std::vector<std::string> list;
    for (const json& element : array(key)) list.push_back(asText(element, keyPath(key) + "[]"));
    return list;
}

JSONRecordReader JSONRecordReader::element(const json& value, const char* arrayKey, std::size_t index) const {
    return JSONRecordReader(value, document_, keyPath(arrayKey) + "[" + std::to_string(index) + "]");
}

const json* JSONRecordReader::find(const char* key) const {
    const auto it = value_.find(key);
    // A null member counts as absent here, for both optional and required reads.
    return it == value_.end() || it->is_null() ? nullptr : &*it;
}

const json& JSONRecordReader::required(const char* key) const {
    const json* v = find(key);
    if (!v)
        throw JSONRecordError(document_ + ": the required key " + keyPath(key) + " is missing");
    return *v;
}

std::int64_t JSONRecordReader::asInteger(const json& v, const std::string& path) const {
    // Unsigned values above INT64_MAX are rejected instead of wrapping; for example, 2^63 fails.
    if (v.is_number_integer() && !(v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        return v.get<std::int64_t>();
    // A whole number written with a fraction ("12.0") is still that number.
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // A float passes only when it is whole and below 2^62 in magnitude: 12.0 gives 12, while
        // 12.5 and 1e19 fail.
        if (std::floor(d) == d && std::fabs(d) < 0x1p62)
            return std::int64_t(d);
    }
    // fail is [[noreturn]], so no value is needed after it.
    fail(path, "an integer");
}

std::string JSONRecordReader::asText(const json& v, const std::string& path) const {
    if (!v.is_string())
        fail(path, "a string");
    return v.get<std::string>();
}

std::string JSONRecordReader::keyPath(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

void JSONRecordReader::fail(const std::string& what, const char* expected) const {
    // Messages read like "config.json: language_config.hidden_size must be an integer".
    throw JSONRecordError(document_ + ": " + what + " must be " + expected);
}

}  // namespace qv::model
