#pragma once
// The complete description of one batch job, as the command line and the MCP tool build it and
// every step of a run reads it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/conversion/conversion_options.h"

namespace qv {

// The front ends' watch pacing: a settling file's size is checked this often, and the folders are
// rescanned this often; short enough to feel live, long enough to cost nothing while idle.
inline constexpr std::uint64_t kDefaultStabilityDelayMs = 250;
inline constexpr std::uint64_t kDefaultWatchPollIntervalMs = 350;

struct BatchJobOptions {
    std::vector<std::filesystem::path> inputs;  // image files and folders, in the order given
    std::filesystem::path outputDir;            // also holds the default manifest and the digest cache
    bool recursive = false;
    bool watch = false;
    // How every file is converted and which outputs it gets. Its precision also chooses the
    // bridge: a running one is used only at that precision (ignoring case), or in facetor mode.
    ConversionOptions conversion;
    bool skipExisting = false;
    std::optional<std::filesystem::path> reportURL;  // absent: outputDir / "quorvel_manifest.json"
    bool useDaemon = false;
    std::filesystem::path bridgeFileURL;
    bool jsonEvents = false;  // read by the front end only
    bool dryRun = false;
    std::uint64_t stabilityDelayMs = kDefaultStabilityDelayMs;
    std::uint64_t watchPollIntervalMs = kDefaultWatchPollIntervalMs;
    // Facetor jobs converted in-process need no shared model, so that many files are converted at
    // once; 0 means one per core. Every other job converts one file at a time.
    std::size_t concurrentFiles = 0;
};

// The record as a run uses it: an empty format list becomes svg alone, and a preset id of exactly
// "cut-ready" switches cut-ready on (the id itself is kept; it names no machine preset). Front ends
// pass their record through here once; the run driver does too, so either order is safe.
BatchJobOptions normalisedJobOptions(BatchJobOptions options);

}  // namespace qv
