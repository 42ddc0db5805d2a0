#pragma once
// The one strict reader of JSON records: a reader stands on one JSON object and reads its members
// by key, each held to its own type; every fault is thrown by the record's family
// (record_family.h) in its own words. It is compiled once for nlohmann::json and once for
// nlohmann::ordered_json, so code that reads records needs only the library's declarations.
// Records with a key table are read through record_codec.h, which drives this reader.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_family.h"

namespace qv {

template <class Json>
class RecordReader {
  public:
    // Throws the family's fault unless `json` is an object. `firstKey`: the key of the record's
    // first member when that member is required, else null.
    RecordReader(const Json& json, const RecordFamily& family, RecordPlace place = {},
                 const char* firstKey = nullptr);

    const Json& json() const { return json_; }
    const RecordFamily& family() const { return family_; }
    const RecordPlace& place() const { return place_; }

    // Present and not null.
    bool has(const char* key) const;

    // A required member of one of the value kinds.
    void read(const char* key, bool& out) const;
    void read(const char* key, std::int64_t& out) const;
    void read(const char* key, std::int32_t& out) const;
    void read(const char* key, std::uint64_t& out) const;
    void read(const char* key, double& out) const;
    void read(const char* key, float& out) const;
    void read(const char* key, std::string& out) const;
    void read(const char* key, std::vector<std::string>& out) const;
    void read(const char* key, std::vector<double>& out) const;
    void read(const char* key, std::vector<std::int64_t>& out) const;
    void read(const char* key, std::array<std::int64_t, 4>& out) const;
    void read(const char* key, std::map<std::string, std::int64_t>& out) const;
    // A required number that is null when it is not a number.
    double numberOrNaN(const char* key) const;

    // The value of a required member, for a reader of its own. Null only where the family lets
    // a null through to that reader.
    const Json& member(const char* key) const;
    // A required member that is a list, or an object of values keyed by name.
    const Json& list(const char* key) const;
    const Json& object(const char* key) const;

    // Readers of the records inside this one: under `key`; `value`, found at `index` of the list
    // under `key`; `value`, found under `name` in the object under `key`.
    RecordReader nested(const char* key, std::string_view record, const char* firstKey) const;
    RecordReader element(const Json& value, const char* key, std::size_t index, std::string_view record,
                         const char* firstKey) const;
    RecordReader entry(const Json& value, const char* key, const std::string& name, std::string_view record,
                       const char* firstKey) const;

    [[noreturn]] void unknownValue(const char* key, std::string_view noun, const std::string& raw) const;

  private:
    const Json* find(const char* key) const;  // null only when absent
    const Json& required(const char* key, RecordExpectation expected) const;
    std::string memberPath(const char* key) const;
    std::int64_t integerOf(const Json& value, const char* key, const std::string* element) const;
    double numberOf(const Json& value, const char* key, const std::string* element) const;
    std::string textOf(const Json& value, const char* key, const std::string* element) const;
    [[noreturn]] void wrong(const Json& value, const char* key, const std::string* element,
                            RecordExpectation expected) const;

    const Json& json_;
    const RecordFamily& family_;
    RecordPlace place_;
};

// Walking the lists and objects a reader hands out, where only declarations are seen.
namespace JSONValues {

std::size_t size(const nlohmann::json& list);
std::size_t size(const nlohmann::ordered_json& list);
const nlohmann::json& at(const nlohmann::json& list, std::size_t index);
const nlohmann::ordered_json& at(const nlohmann::ordered_json& list, std::size_t index);
// The members of an object in the object's order.
std::vector<std::pair<std::string, const nlohmann::json*>> members(const nlohmann::json& object);
std::vector<std::pair<std::string, const nlohmann::ordered_json*>> members(
    const nlohmann::ordered_json& object);

}  // namespace JSONValues

}  // namespace qv
