/*
 * Gives TraceMode its JSON form: it is written as its table raw value and read back only from an
 * exact match.
 */
#include "app/model/interface_enums.h"

#include <nlohmann/json.hpp>

#include "base/json/record_families.h"

namespace qv::app {

void to_json(nlohmann::json& json, TraceMode mode) {
    json = rawValue(mode);
}

// Case matters: "auto" gives TraceMode::automatic, while "Auto" throws.
void from_json(const nlohmann::json& json, TraceMode& mode) {
    if (!json.is_string())
        throw RecordDecodingError("A trace mode must be a string.");
    const auto text = json.get<std::string>();
    const auto parsed = fromRawValue<TraceMode>(text);
    if (!parsed)
        throw RecordDecodingError("\"" + text + "\" is not a trace mode.");
    mode = *parsed;
}

}  // namespace qv::app
