/*
 * Reads an SVG file's text, builds an inspection record from it with SVGEdit::inspectSVG, and
 * prints that record as pretty JSON.
 */
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/cli_actions.h"
#include "cli/text_file.h"
#include "base/json/pretty_json.h"
#include "base/svg/svg_edit.h"

namespace qv::CLIActions {

void runInspect(const std::string& svgPath) {
    const nlohmann::json record = SVGEdit::inspectSVG(readTextFile(svgPath));
    std::cout << PrettyJSON::write(record) << std::endl;
}

}  // namespace qv::CLIActions
