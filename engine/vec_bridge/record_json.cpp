/*
 * Reads and writes the library's JSON records under strict rules. readRecord checks that the JSON
 * is an object and returns a RecordReader holding a reference to it, so the JSON must outlive the
 * reader. Every typed accessor goes through member, which throws RecordDecodingError for a missing
 * or null key; it then checks the kind and throws through wrongType, naming the record, the key
 * and the kind expected. The optional accessors consult has first, so only absence or null yields
 * nothing. finiteForEncoding guards the writing side.
 */
#include "engine/vec_bridge/record_json.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace qv {
namespace {

// 2^63: the first double above every signed 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

// Marked noreturn so integerOf can end on it without returning a value; the message names the
// record, the key and the kind expected.
[[noreturn]] void wrongType(std::string_view record, const char* key, const char* expected) {
    throw RecordDecodingError(std::string(record) + ": key \"" + key + "\" must hold " + expected);
}

// Accepts any JSON number that is a whole value within int64: 3.0 gives 3, while 1.5, a string or
// 18446744073709551615 throw.
int64_t integerOf(const nlohmann::json& value, std::string_view record, const char* key) {
    if (value.is_number_unsigned()) {
        const auto unsigned_value = value.get<uint64_t>();
        // nlohmann holds non-negative integers as unsigned, so without this check a value above
        // the int64 maximum would turn negative in the cast.
        if (unsigned_value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            wrongType(record, key, "an integer within 64 bits");
        return static_cast<int64_t>(unsigned_value);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // -2^63 is exactly the int64 minimum and so is allowed, while 2^63 is one past the
        // maximum. NaN fails the trunc comparison, and infinity or -1e300 fail the range.
        if (std::trunc(number) == number && number >= -kInt64Limit && number < kInt64Limit)
            return static_cast<int64_t>(number);
    }
    wrongType(record, key, "an integer within 64 bits");
}

}  // namespace

double finiteForEncoding(double value, std::string_view record) {
    if (!std::isfinite(value))
        throw RecordEncodingError(std::string(record) + " holds a number that is not finite");
    return value;
}

RecordReader readRecord(const nlohmann::json& json, std::string_view record) {
    if (!json.is_object()) throw RecordDecodingError(std::string(record) + " must be a JSON object");
    return RecordReader{json, record};
}

const nlohmann::json& RecordReader::member(const char* key) const {
    const auto found = json.find(key);
    if (found == json.end()) throw RecordDecodingError(std::string(record) + ": key \"" + key + "\" is missing");
    if (found->is_null()) throw RecordDecodingError(std::string(record) + ": key \"" + key + "\" is null");
    return *found;
}

int64_t RecordReader::integer(const char* key) const {
    return integerOf(member(key), record, key);
}

double RecordReader::number(const char* key) const {
    const auto& value = member(key);
    if (!value.is_number()) wrongType(record, key, "a number");
    return value.get<double>();
}

bool RecordReader::flag(const char* key) const {
    const auto& value = member(key);
    if (!value.is_boolean()) wrongType(record, key, "a boolean");
    return value.get<bool>();
}

std::string RecordReader::text(const char* key) const {
    const auto& value = member(key);
    if (!value.is_string()) wrongType(record, key, "a string");
    return value.get<std::string>();
}

// Returns the array itself, so the caller can decode its elements into their own records.
const nlohmann::json& RecordReader::list(const char* key) const {
    const auto& value = member(key);
    if (!value.is_array())
        wrongType(record, key, "a list");
    return value;
}

std::vector<std::string> RecordReader::texts(const char* key) const {
    const auto& value = member(key);
    if (!value.is_array()) wrongType(record, key, "a list of strings");
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const auto& element : value) {
        // One element of the wrong kind fails the whole list; nothing partial is returned.
        if (!element.is_string()) wrongType(record, key, "a list of strings");
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::vector<double> RecordReader::numbers(const char* key) const {
    const auto& value = member(key);
    if (!value.is_array()) wrongType(record, key, "a list of numbers");
    std::vector<double> out;
    out.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_number()) wrongType(record, key, "a list of numbers");
        out.push_back(element.get<double>());
    }
    return out;
}

// Uses the same two conditions as member, so an optional accessor returns nothing exactly where
// the required one would throw for absence or null.
bool RecordReader::has(const char* key) const {
    const auto found = json.find(key);
    return found != json.end() && !found->is_null();
}

// A present value of the wrong kind still throws: a string held by an integer key is an error, not
// nothing.
std::optional<int64_t> RecordReader::optionalInteger(const char* key) const {
    return has(key) ? std::optional<int64_t>(integer(key)) : std::nullopt;
}

std::optional<double> RecordReader::optionalNumber(const char* key) const {
    return has(key) ? std::optional<double>(number(key)) : std::nullopt;
}

std::optional<bool> RecordReader::optionalFlag(const char* key) const {
    return has(key) ? std::optional<bool>(flag(key)) : std::nullopt;
}

std::optional<std::string> RecordReader::optionalText(const char* key) const {
    return has(key) ? std::optional<std::string>(text(key)) : std::nullopt;
}

}  // namespace qv
