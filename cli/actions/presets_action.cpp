#include <charconv>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/cli_actions.h"
#include "base/json/pretty_json.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::CLIActions {
namespace {

// Ids share one column; a longer one is cut so the names stay aligned.
constexpr std::size_t kIdColumn = 16;
// Summaries sit under the names.
const std::string kSummaryIndent(20, ' ');

// The shortest form that reads back exactly, with at least one digit after the point (3.5, 100.0).
std::string defaultWidthText(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc{} ? end : buffer);
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

std::string idColumn(const std::string& id) {
    std::string column = id.substr(0, kIdColumn);
    column.resize(kIdColumn, ' ');
    return column;
}

}  // namespace

void runPresets(bool json) {
    const std::vector<PresetInfo> presets = FerroxVecBridge::listPresets();
    if (json) {
        std::cout << PrettyJSON::write(nlohmann::json(presets)) << std::endl;
        return;
    }
    std::cout << "Quorvel Vertical Machine & Press Presets:\n";
    for (const auto& preset : presets) {
        std::cout << "  " << idColumn(preset.id) << " | " << preset.name << " [default: "
                  << defaultWidthText(preset.defaultWidth) << ' ' << preset.defaultUnits << "]\n"
                  << kSummaryIndent << preset.summary << '\n';
    }
    std::cout.flush();
}

}  // namespace qv::CLIActions
