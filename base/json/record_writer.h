#pragma once
// The writer that goes with the record reader: it turns one JSON value into an object and puts
// members into it by key, in the order they are put (which nlohmann::ordered_json keeps). Like
// the reader it is compiled once for each JSON type, so code that writes records needs only the
// library's declarations.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/non_finite.h"

namespace qv {

template <class Json>
class RecordWriter {
  public:
    // Makes `json` an empty object; `record` names it in a refusal.
    RecordWriter(Json& json, std::string_view record, NonFinite nonFinite);

    void put(const char* key, bool value);
    void put(const char* key, std::int64_t value);
    void put(const char* key, std::int32_t value);
    void put(const char* key, std::uint64_t value);
    void put(const char* key, double value);
    // The shortest decimal that reads back as the same float, not the float's binary expansion
    // (0.95, not 0.949999988079071).
    void put(const char* key, float value);
    void put(const char* key, const std::string& value);
    void put(const char* key, const std::vector<std::string>& value);
    void put(const char* key, const std::vector<double>& value);
    void put(const char* key, const std::vector<std::int64_t>& value);
    void put(const char* key, const std::array<std::int64_t, 4>& value);
    void put(const char* key, const std::map<std::string, std::int64_t>& value);

    // The value under `key`, for a writer of its own; null until it is written.
    Json& slot(const char* key);
    // An empty list or object under `key`, to be filled through the functions below.
    Json& list(const char* key);
    Json& object(const char* key);

  private:
    double finite(double value) const;

    Json& json_;
    std::string_view record_;
    NonFinite nonFinite_;
};

namespace JSONValues {

// A new null element at the end of `list`, and the null value under `name` in `object`.
nlohmann::json& append(nlohmann::json& list);
nlohmann::ordered_json& append(nlohmann::ordered_json& list);
nlohmann::json& memberOf(nlohmann::json& object, const std::string& name);
nlohmann::ordered_json& memberOf(nlohmann::ordered_json& object, const std::string& name);

}  // namespace JSONValues
}  // namespace qv
