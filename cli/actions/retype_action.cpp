/*
 * Re-reads text from a source image into a traced SVG and writes the updated SVG. All three paths
 * are tilde-expanded. Only the image is checked against the output path, before any file is read.
 * The retyped SVG is written atomically, and the counts of recovered and skipped text nodes are
 * printed afterwards.
 */
#include <cstdio>

#include "base/files/atomic_file.h"
#include "cli/cli_actions.h"
#include "cli/output_path.h"
#include "cli/text_file.h"
#include "base/files/home_folder.h"
#include "base/imaging/image_codec.h"
#include "engine/text/local_retype_engine.h"

namespace qv::CLIActions {

void runRetype(const std::string& origPath, const std::string& svgPath, const std::string& outputPath) {
    const std::filesystem::path imagePath = HomeFolder::expandingTilde(origPath);
    const std::filesystem::path output = HomeFolder::expandingTilde(outputPath);
    // The SVG may be retyped in place; the source image is what the text is read from again.
    refuseOutputOverInput(imagePath, output);
    const RGBAImage image = ImageCodec::loadStraightRGBA(imagePath);
    const std::string svg = readTextFile(HomeFolder::expandingTilde(svgPath));
    const LocalRetypeResult result = LocalRetypeEngine::retype(svg, image);
    Files::writeFileAtomically(output, result.svgText);
    // The counts are cast to long long to match %lld, whatever their declared type.
    std::printf("Local Retype recovered %lld text node(s) (skipped=%lld) -> %s\n",
                static_cast<long long>(result.recoveredCount), static_cast<long long>(result.skippedCount),
                output.c_str());
    std::fflush(stdout);
}

}  // namespace qv::CLIActions
