#pragma once
// The six tools the server announces, word for word: agents pick and fill tools from these texts
// alone, so names, descriptions, property names, enumerations and required lists are part of the
// server's interface.

#include <nlohmann/json_fwd.hpp>

namespace qv::MCPTools {

// An array of {"name", "description", "inputSchema"} in listing order: vectorize_image,
// vectorize_batch, inspect_svg, preflight_fabrication, export_code_component, list_presets.
nlohmann::json buildToolDefinitions();

}  // namespace qv::MCPTools
