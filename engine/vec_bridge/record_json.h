#pragma once
// The strict rules the wrapper reads and writes the library's JSON records by: every key of a
// result record is required and must hold its own type (integers integral and within 64 bits);
// a number that is not finite cannot be written into an option record.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qv {

// A result record whose JSON lacks a key or holds a value of the wrong type.
class RecordDecodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An option record holding a value JSON cannot carry (NaN, infinity); the library is not called.
class RecordEncodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `value` when finite; otherwise throws RecordEncodingError naming `record`.
double finiteForEncoding(double value, std::string_view record);

// Readers of one required member of a JSON object describing `record` in their faults.
struct RecordReader {
    const nlohmann::json& json;
    std::string_view record;

    int64_t integer(const char* key) const;
    double number(const char* key) const;
    bool flag(const char* key) const;
    std::string text(const char* key) const;
    std::vector<std::string> texts(const char* key) const;
    std::vector<double> numbers(const char* key) const;
    const nlohmann::json& member(const char* key) const;  // present and not null
    const nlohmann::json& list(const char* key) const;    // present and an array
    // Absent or null gives nothing; otherwise as above.
    std::optional<int64_t> optionalInteger(const char* key) const;
    std::optional<double> optionalNumber(const char* key) const;
    std::optional<bool> optionalFlag(const char* key) const;
    std::optional<std::string> optionalText(const char* key) const;
    bool has(const char* key) const;  // present and not null
};

// The JSON of a record must be an object; throws RecordDecodingError otherwise.
RecordReader readRecord(const nlohmann::json& json, std::string_view record);

}  // namespace qv
