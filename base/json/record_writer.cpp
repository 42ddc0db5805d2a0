/*
 * Defines the writer's members for both JSON types and instantiates them at the end, so callers
 * that see only json_fwd.hpp link against these two. The constructor resets the target to an empty
 * object, and each put then assigns one member by key. A key put twice keeps the later value; with
 * ordered_json the members stay in the order they were first put. Doubles pass through finite(),
 * which hands them to finiteForEncoding with the record's name when the policy is refused, while
 * writtenAsNull stores null for NaN or infinity. Floats become a shortest decimal before taking
 * the double path.
 */
#include "base/json/record_writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/json/record_families.h"

namespace qv {
namespace {

double shortestDecimal(float value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    if (error != std::errc{})
        return value;
    *end = '\0';
    return std::strtod(buffer, nullptr);
}

}  // namespace

template <class Json>
RecordWriter<Json>::RecordWriter(Json& json, std::string_view record, NonFinite nonFinite)
    : json_(json), record_(record), nonFinite_(nonFinite) {
    // Assigning an empty object drops whatever `json` held before, so a writer starts from {} and
    // holds only the members it puts.
    json_ = Json::object();
}

template <class Json>
double RecordWriter<Json>::finite(double value) const {
    // The double overloads test writtenAsNull before calling this, so here only refused changes
    // anything. Any other policy returns the value as it came.
    return nonFinite_ == NonFinite::refused ? finiteForEncoding(value, record_) : value;
}

template <class Json>
void RecordWriter<Json>::put(const char* key, bool value) {
    json_[key] = value;
}

template <class Json>
void RecordWriter<Json>::put(const char* key, std::int64_t value) {
    json_[key] = value;
}

template <class Json>
void RecordWriter<Json>::put(const char* key, std::int32_t value) {
    json_[key] = value;
}

template <class Json>
void RecordWriter<Json>::put(const char* key, std::uint64_t value) {
    json_[key] = value;
}

template <class Json>
void RecordWriter<Json>::put(const char* key, double value) {
    // Under writtenAsNull a NaN or infinity is stored as JSON null; every other value, and a
    // non-finite one under the other policies, goes through finite().
    if (nonFinite_ == NonFinite::writtenAsNull && !std::isfinite(value))
        json_[key] = nullptr;
    else
        json_[key] = finite(value);
}

template <class Json>
void RecordWriter<Json>::put(const char* key, float value) {
    // Widened through shortestDecimal first, so the double overload's non-finite policy applies to
    // floats as well.
    put(key, shortestDecimal(value));
}

template <class Json>
void RecordWriter<Json>::put(const char* key, const std::string& value) {
    json_[key] = value;
}

template <class Json>
void RecordWriter<Json>::put(const char* key, const std::vector<std::string>& value) {
    json_[key] = value;
}

template <class Json>
void RecordWriter<Json>::put(const char* key, const std::vector<double>& value) {
    // list() replaces any earlier value with an empty array. Each element then follows
    // put(double)'s rule: null under writtenAsNull for NaN or infinity, otherwise through
    // finite().
    Json& numbers = list(key);
    for (double number : value) {
        if (nonFinite_ == NonFinite::writtenAsNull && !std::isfinite(number))
            numbers.push_back(nullptr);
        else
            numbers.push_back(finite(number));
    }
}

template <class Json>
void RecordWriter<Json>::put(const char* key, const std::vector<std::int64_t>& value) {
    json_[key] = value;
}

template <class Json>
void RecordWriter<Json>::put(const char* key, const std::array<std::int64_t, 4>& value) {
    json_[key] = value;
}

template <class Json>
void RecordWriter<Json>::put(const char* key, const std::map<std::string, std::int64_t>& value) {
    Json& integers = object(key);
    // Names are added in the std::map's sorted key order.
    for (const auto& [name, integer] : value) integers[name] = integer;
}

template <class Json>
Json& RecordWriter<Json>::slot(const char* key) {
    return json_[key];
}

template <class Json>
Json& RecordWriter<Json>::list(const char* key) {
    // The assignment yields a reference to the new array in place, so the caller fills it
    // directly; any earlier value under the key is replaced.
    return json_[key] = Json::array();
}

template <class Json>
Json& RecordWriter<Json>::object(const char* key) {
    return json_[key] = Json::object();
}

// These are the only instantiations, so a reader of another JSON type would find no definitions.
template class RecordWriter<nlohmann::json>;
template class RecordWriter<nlohmann::ordered_json>;

namespace JSONValues {

nlohmann::json& append(nlohmann::json& list) {
    return list.emplace_back();
}
nlohmann::ordered_json& append(nlohmann::ordered_json& list) {
    return list.emplace_back();
}
nlohmann::json& memberOf(nlohmann::json& object, const std::string& name) {
    return object[name];
}
nlohmann::ordered_json& memberOf(nlohmann::ordered_json& object, const std::string& name) {
    return object[name];
}

}  // namespace JSONValues
}  // namespace qv
