#pragma once
// Evaluates conversion modes on a benchmark corpus: every selected image is converted in every
// configured mode, scored, measured for editability and memory, compared with external SVGs,
// given a difference heat map for its primary mode, and checkpointed so a later run can resume.
// The run ends with corpus_metrics.json, corpus_report.md, human_eval_sheet.csv and gallery.html.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "services/benchmark/corpus_manifest.h"
#include "services/benchmark/corpus_records.h"
#include "engine/pipeline/run_results.h"

namespace qv::CorpusRunner {

// The manifest holds no entry the configuration selects.
class CorpusSelectionError : public std::runtime_error {
  public:
    CorpusSelectionError() : std::runtime_error("No corpus entries matched selection criteria.") {}
};

// Makes the engine of the model modes; called at most once per run, and only when an image needs
// it. Throwing ends the run.
using EngineFactory = std::function<std::shared_ptr<NativeVectorizationEngine>()>;
using ProgressCallback = std::function<void(const CorpusProgressEvent&)>;

// A conversion, measurement or comparator that fails, and a source that does not decode, are
// recorded in the image's error and the run goes on; a resumed run retries what is missing. The
// manifest being unusable, nothing selected, the engine factory failing, a file that cannot be
// written and `stop` being requested (checked before each image) end the run with that error.
CorpusMetricsReport run(const CorpusRunConfig& config, const EngineFactory& engineFactory,
                        const ProgressCallback& onProgress, std::stop_token stop = {});

// The folder entry file names resolve against: the manifest's corpus root when it holds the first
// entry's file, else a "corpus" folder beside the manifest when that does, else the manifest's own
// folder.
std::filesystem::path resolveCorpusRoot(const CorpusManifest& manifest,
                                        const std::filesystem::path& manifestURL);

// The checkpointed record with the mode results whose SVG is still on disk; none when resuming is
// off, the file is no regular file of at most 16 MiB (a FIFO, a device, a link), does not decode,
// or one of its paths would reach outside its folder.
std::optional<CorpusImageResult> loadCheckpointIfValid(const std::filesystem::path& checkpointURL,
                                                       const std::filesystem::path& outDir, bool enabled);

// The comparator SVG of an entry: named after its id, else after its file name's stem.
std::optional<std::filesystem::path> resolveExternalSVG(const std::optional<std::filesystem::path>& folder,
                                                        const CorpusManifestEntry& entry);

// Every character but Unicode letters, marks, digits, "-" and "_" becomes "_".
std::string sanitizeLabel(const std::string& label);

// Resident memory of the process in MiB to two decimals; 0 when it cannot be read.
double currentResidentMemoryMB();

}  // namespace qv::CorpusRunner
