#include "vec/compact_json.h"

#include <nlohmann/json.hpp>

#include "vec/ffi_frame.h"

namespace qv::vec {

std::string write_compact_json(const nlohmann::ordered_json& value, std::string_view failure_prefix) {
    try {
        // the reader's own form already is the wire form: shortest round-trip doubles that
        // keep ".0", null for NaN and infinities
        return value.dump();
    } catch (const nlohmann::json::exception& error) {
        throw FfiFailure(std::string(failure_prefix) + error.what());
    }
}

}  // namespace qv::vec
