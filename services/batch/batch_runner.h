#pragma once
// The batch converter's entry point: discover the job's images, convert each into the requested
// formats (through a running bridge when one qualifies, else in-process), keep the digest cache,
// report every file, write the manifest and return the totals; in watch mode keep converting new
// and changed files until stopped.

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>

#include "services/batch/batch_job_options.h"
#include "services/batch/batch_records.h"
#include "engine/pipeline/run_results.h"

namespace qv::BatchRunner {

inline constexpr const char* kManifestFileName = "quorvel_manifest.json";
inline constexpr const char* kCacheFileName = ".quorvel-cache.json";

// Builds the in-process engine; called only when a file first needs one (again after a throw).
// In facetor jobs the engine's trace may be called from several threads at once.
using EngineFactory = std::function<std::shared_ptr<NativeVectorizationEngine>()>;
// Receives every event on the run's own thread, in the order a one-at-a-time run makes them.
using EventSink = std::function<void(const BatchEvent&)>;

struct RunSignals {
    // Ends the run early: no new file is started, a conversion under way fails as cancelled, the
    // manifest of what was done is written and the summary returned.
    std::stop_token cancellation;
    // Ends a watch after its current sleep or file.
    std::stop_token stopSignal;
};

// Throws BatchRunnerError::noInputsFound outside watch mode when nothing is found (before anything
// is written), and the error of creating the output folder; every failure on a file becomes a
// failed item instead. The options are normalised first (normalisedJobOptions).
BatchRunSummary run(const BatchJobOptions& options, const EngineFactory& engineFactory,
                    const EventSink& onEvent = {}, RunSignals signals = {});

// Writes the manifest atomically in the batch file layout, creating its folder, merged with the
// manifest already in the file: its items stay unless one of `manifest`'s has the same relative
// path, which replaces it; all are sorted by relative path and counted again. Other writers of the
// same file (a batch run, the studio's watch folder) do the same under an exclusive lock on
// "<file>.lock", so none loses another's items. A file that is missing or cannot be read as a
// manifest is replaced. Returns what was written; throws.
BatchManifest writeManifest(const BatchManifest& manifest, const std::filesystem::path& file);

// Where the manifest of a job goes: its reportURL, else outputDir / kManifestFileName.
std::filesystem::path manifestURL(const BatchJobOptions& options);

}  // namespace qv::BatchRunner
