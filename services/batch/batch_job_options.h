#pragma once
// The complete description of one batch job, as the command line and the MCP tool build it and
// every step of a run reads it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/batch/batch_output_format.h"
#include "engine/pipeline/native_engine_protocol.h"
#include "engine/vec_bridge/export_records.h"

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
    NativeTraceMode mode = NativeTraceMode::accurate;
    // A running bridge is used only when its precision equals this (ignoring case), or in facetor mode.
    std::string precision = "q8";
    std::optional<std::string> presetID;  // "cut-ready" only switches cutReady on
    bool presetIncludeUnderbase = false;
    std::string presetVariant = "journal";
    std::vector<BatchOutputFormat> formats = {BatchOutputFormat::svg};
    bool colorSnap = false;
    std::optional<bool> stripBackground;  // absent: the engine decides
    std::int64_t maxTokens = 12000;
    std::optional<double> minSSIM;
    bool autoFallback = false;
    std::optional<std::vector<std::string>> palette;
    std::optional<std::int64_t> maxColors;
    bool monochromeCurrentColor = false;
    bool retype = false;
    bool outlineText = false;
    bool cutReady = false;
    bool expandStrokes = false;
    bool weldSameColor = false;
    bool knockoutOverlaps = false;
    double simplifyTolerance = 0;  // 0 switches simplification off
    DXFExportOptions dxfOptions;
    EPSExportOptions epsOptions;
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

// The record as a run uses it: an empty format list becomes svg alone, and a presetID of exactly
// "cut-ready" switches cutReady on (the id itself is kept; it names no machine preset). Front ends
// pass their record through here once; the run driver does too, so either order is safe.
BatchJobOptions normalisedJobOptions(BatchJobOptions options);

}  // namespace qv
