#pragma once
// The tools over SVG that already exists, and the catalogue of what the system produces:
// inspect_svg, preflight_fabrication, export_code_component and list_presets. They touch no
// model and keep no state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/mcp/tool_arguments.h"
#include "cli/mcp/tool_result.h"
#include "engine/vec_bridge/fabrication_records.h"

namespace qv::MCPTools {

// Larger SVG files are refused: the text is held in memory several times over while it is
// parsed, and an agent never means to hand over more.
inline constexpr std::uintmax_t kMaxSVGFileBytes = std::uintmax_t{64} << 20;

// The "svg_or_path" argument as SVG text: markup when it starts with "<" or holds "<svg" in any
// case, else the UTF-8 text of the regular file it names. Throws BatchRunnerError::invalidOption
// for a missing argument and a missing file, and an error naming the path for anything that is
// not a readable regular file of valid UTF-8 within the size limit.
std::string resolveSVGOrPath(const std::optional<std::string>& value);

// The fixes the audit calls for, in rule order; the preset id (trimmed, lower-cased) when given.
std::vector<std::string> recommendedFixes(const FabricationAudit& audit, const std::optional<std::string>& presetID);

ToolCallResult handleInspectSVG(const Arguments& args);
ToolCallResult handlePreflightFabrication(const Arguments& args);
ToolCallResult handleExportCodeComponent(const Arguments& args);
ToolCallResult handleListPresets();

// Writes text beside the target and renames it over it, so a symbolic link there is replaced,
// never followed. Returns the absolute path written. Throws std::system_error.
std::string writeOutputFile(const std::string& outputPath, const std::string& text);

}  // namespace qv::MCPTools
