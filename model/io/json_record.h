#pragma once
// Strict reading of JSON records: a member of the wrong type is an error naming the member
// by its dotted path ("language_config.hidden_size"); optional members may be absent or
// null. Used for the files and answers the model module reads (configuration, registry,
// hub listing, status records).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::model {

class JSONRecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class JSONRecordReader {
  public:
    // `document` names the text in messages ("config.json"); `path` is the member's dotted
    // path, empty for the top level. Throws unless `value` is an object.
    JSONRecordReader(const nlohmann::json& value, std::string document, std::string path = "");

    // Absent or null: `target` keeps its value.
    void optional(const char* key, std::int64_t& target) const;
    void optional(const char* key, float& target) const;
    void optional(const char* key, bool& target) const;
    void optional(const char* key, std::string& target) const;
    void optional(const char* key, std::vector<std::int64_t>& target) const;
    void optional(const char* key, std::optional<std::int64_t>& target) const;
    void optional(const char* key, std::optional<std::string>& target) const;
    void optional(const char* key, std::optional<double>& target) const;
    bool has(const char* key) const;

    // Present and not null, else an error naming the member.
    JSONRecordReader object(const char* key) const;
    const nlohmann::json& array(const char* key) const;
    std::int64_t integer(const char* key) const;
    double number(const char* key) const;
    bool boolean(const char* key) const;
    std::string text(const char* key) const;
    std::vector<std::string> texts(const char* key) const;

    // The reader of one element of an array member, named "path[index]".
    JSONRecordReader element(const nlohmann::json& value, const char* arrayKey, std::size_t index) const;

  private:
    const nlohmann::json* find(const char* key) const;
    const nlohmann::json& required(const char* key) const;
    std::int64_t asInteger(const nlohmann::json& v, const std::string& path) const;
    std::string asText(const nlohmann::json& v, const std::string& path) const;
    std::string keyPath(const char* key) const;
    [[noreturn]] void fail(const std::string& what, const char* expected) const;

    const nlohmann::json& value_;
    std::string document_;
    std::string path_;
};

}  // namespace qv::model
