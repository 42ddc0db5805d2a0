#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qv::PrettyJSON {

// Raised for a value JSON cannot carry (a NaN or infinite number, text that is not UTF-8).
class EncodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct WriteOptions {
    // "/" inside strings (keys included) written as "\/", as the files and event lines of batch
    // runs carry them for readers that expect it.
    bool escapeSlashes = false;
    // One line without spaces (`{"a":1,"b":[]}`), for JSON-lines output; keys stay sorted.
    bool compact = false;
    // Text that is not UTF-8 (keys included) written with U+FFFD for each byte that is not,
    // instead of refused: for records that name files, whose names are bytes.
    bool replaceInvalidUtf8 = false;
};

// The house layout for JSON meant for people: members sorted by key in byte order, two spaces of
// indentation per level, `"key" : value`, one element per line, empty containers as `{}` and `[]`,
// and numbers with an integral value written without a fraction. No trailing line break.
// Throws EncodingError, so a caller never prints half a document.
std::string write(const nlohmann::json& value, WriteOptions options = {});
std::string write(const nlohmann::ordered_json& value, WriteOptions options = {});

}  // namespace qv::PrettyJSON
