#pragma once
// Converting one batch file inside this process: the engine's conversion, then the conversion's
// finishing step (engine/conversion) with the job's options. Nothing is written here. Also the
// digest cache file's reader and writer.

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/export/batch_artifact_renderer.h"
#include "services/batch/batch_discovered_file.h"
#include "services/batch/batch_job_options.h"
#include "services/batch/batch_records.h"
#include "engine/pipeline/native_engine_protocol.h"
#include "engine/pipeline/run_results.h"

namespace qv::BatchRunner {

struct LocalItemOutcome {
    std::vector<RenderedArtifact> artifacts;
    NativeAccuracyMetrics metrics;  // the engine's, or the adopted tracer retry's
    std::string winnerName;
    std::string modeUsed;  // the job's mode ("auto" stays "auto"), "facetor" after a retry
    bool fallbackUsed = false;
};

// Throws whatever a step throws (image decoding, the engine, an edit, a preset, an output).
// `onRendered` sees each output as soon as it is rendered (see renderArtifacts).
LocalItemOutcome processLocally(const BatchDiscoveredFile& item, const BatchJobOptions& options,
                                NativeVectorizationEngine& engine, std::stop_token stop = {},
                                const BatchArtifactRenderer::RenderedArtifactSink& onRendered = {});

// Writes the whole cache atomically in the batch file layout. Never throws; true when written.
bool saveCache(const BatchCache& cache, const std::filesystem::path& file);
// The cache at the file; empty when it is missing, unreadable, not a regular file (a FIFO, a
// device, a link), past 128 MiB, or when any record does not decode.
BatchCache loadCache(const std::filesystem::path& file);

}  // namespace qv::BatchRunner
