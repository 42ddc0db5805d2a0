/*
 * Outlines the text of an SVG file with TextOutliner::outlineAllText, Ferrox fallback allowed, and
 * writes the result atomically. Both paths are tilde-expanded first. It then prints how many text
 * nodes were outlined and how many paths they produced.
 */
#include <cstdio>

#include "base/files/atomic_file.h"
#include "cli/cli_actions.h"
#include "cli/text_file.h"
#include "base/files/home_folder.h"
#include "engine/text/text_outliner.h"

namespace qv::CLIActions {

void runOutlineText(const std::string& svgPath, const std::string& outputPath) {
    const std::string svg = readTextFile(HomeFolder::expandingTilde(svgPath));
    const TextOutlineResult result = TextOutliner::outlineAllText(svg, /*allowFerroxFallback=*/true);
    const std::filesystem::path output = HomeFolder::expandingTilde(outputPath);
    Files::writeFileAtomically(output, result.svgText);
    std::printf("Outlined %lld text node(s) into %lld path(s) -> %s\n",
                static_cast<long long>(result.outlinedTextCount), static_cast<long long>(result.generatedPathCount),
                output.c_str());
    std::fflush(stdout);
}

}  // namespace qv::CLIActions
