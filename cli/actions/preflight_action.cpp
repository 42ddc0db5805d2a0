/*
 * Reads an SVG file and prints, as pretty JSON, the fabrication audit that
 * FerroxVecBridge::analyzeFabrication returns for its text.
 */
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/cli_actions.h"
#include "cli/text_file.h"
#include "base/json/pretty_json.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::CLIActions {

void runPreflight(const std::string& svgPath) {
    const nlohmann::json audit = FerroxVecBridge::analyzeFabrication(readTextFile(svgPath));
    std::cout << PrettyJSON::write(audit) << std::endl;
}

}  // namespace qv::CLIActions
