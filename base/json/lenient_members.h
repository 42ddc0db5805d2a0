#pragma once
// Reading options from a request's JSON object, leniently: a key that is absent, null or of
// another JSON type counts as absent, and the reader's default applies. Numbers and booleans
// convert exactly: true and false count as 1 and 0, an integer takes a number only without a
// fractional part, a boolean takes only the numbers 0 and 1. Strings come back unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qv::LenientJSON {

// The member under `key` of an object; null for anything else, or when there is none.
const nlohmann::json* member(const nlohmann::json& object, const std::string& key);

std::optional<std::string> readString(const nlohmann::json& object, const std::string& key);
std::optional<bool> readBool(const nlohmann::json& object, const std::string& key);
std::optional<std::int64_t> readInt(const nlohmann::json& object, const std::string& key);
std::optional<double> readNumber(const nlohmann::json& object, const std::string& key);
// Only an array whose every element is a string.
std::optional<std::vector<std::string>> readStringArray(const nlohmann::json& object, const std::string& key);

}  // namespace qv::LenientJSON
