#include "services/batch/batch_runner.h"

#include <nlohmann/json.hpp>

#include "services/batch/batch_run_p.h"
#include "base/files/atomic_file.h"

namespace qv::BatchRunner {

BatchRunSummary run(const BatchJobOptions& options, const EngineFactory& engineFactory, const EventSink& onEvent,
                    RunSignals signals) {
    return BatchRun(normalisedJobOptions(options), engineFactory, onEvent, std::move(signals)).execute();
}

void writeManifest(const BatchManifest& manifest, const std::filesystem::path& file) {
    Files::writeFileAtomically(file, encodeBatchFile(nlohmann::json(manifest)));
}

std::filesystem::path manifestURL(const BatchJobOptions& options) {
    return options.reportURL ? *options.reportURL : options.outputDir / kManifestFileName;
}

}  // namespace qv::BatchRunner
