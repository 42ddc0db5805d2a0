/*
 * Scores an SVG against its source image and prints the result as pretty JSON. The comparison runs
 * at an evaluation size of 512 with alpha weighted 0.1, and only the score's metrics field is
 * printed.
 */
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/cli_actions.h"
#include "cli/text_file.h"
#include "base/imaging/image_codec.h"
#include "base/json/pretty_json.h"
#include "engine/pipeline/scoring.h"

namespace qv::CLIActions {

void runScore(const std::string& origPath, const std::string& svgPath) {
    const RGBAImage original = ImageCodec::loadStraightRGBA(std::filesystem::path(origPath));
    const std::string svg = readTextFile(svgPath);
    const Scoring::SVGScore score = Scoring::scoreSVG(svg, original, /*evalSize=*/512, /*alphaWeight=*/0.1);
    // Only the metrics field is converted to JSON; the rest of the score is not printed.
    const nlohmann::json record = score.metrics;
    std::cout << PrettyJSON::write(record) << std::endl;
}

}  // namespace qv::CLIActions
