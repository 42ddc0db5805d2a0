#pragma once
// The files a watch recipe writes for one converted image of a watched folder, and its item in
// the folder's manifest. Named as the batch runner names the same image (a second image of the
// folder with the same stem gets "-2"), so the studio's watch and the equivalent batch command
// write the same files and share one manifest. Runs off the GUI thread: every input is a value.

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/model/result_metrics.h"
#include "app/model/watch_recipe.h"

namespace qv::app {

struct WatchOutputJob {
    std::filesystem::path watchedRoot;
    std::filesystem::path source;  // the file as it lay in the watched folder
    std::string title;             // the session's, the stem when discovery does not find the file
    std::int64_t origWidth = 0;
    std::int64_t origHeight = 0;
    std::string svgText;  // the winning candidate's
    std::string winnerName;
    AccuracyMetricsDTO metrics;
    TraceMode mode = TraceMode::accurate;
    bool fallbackUsed = false;
    WatchRecipe recipe;
    bool includeRegMarks = true;
};

// Whether the recipe's preset is one the outputs can use: none, "cut-ready", or a machine preset
// (trimmed, any letter case).
bool isKnownWatchPreset(const WatchRecipe& recipe);

// Renders and writes the recipe's outputs, then, when the recipe keeps one, merges the image's
// item into the manifest. Throws the first failure; the files written before it stay.
void writeWatchOutputs(const WatchOutputJob& job);

}  // namespace qv::app
