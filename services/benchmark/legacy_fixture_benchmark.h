#pragma once
// The legacy fixture benchmark: a parity and speed check over a small folder of PNG fixtures.
// Every fixture is converted three times (tracer, fast, accurate), printed as one table row with
// its gate issues, and the command fails after the summary when any gate failed.

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "services/benchmark/legacy_reference_metrics.h"
#include "engine/pipeline/run_results.h"

namespace qv::LegacyFixtureBenchmark {

// The five fixtures the reference metrics were recorded on, in the order they run.
const std::vector<std::string>& preferredFixtureNames();

// The preferred names present in the folder (exact names), in their order; when none is there,
// every entry whose lower-cased name ends in ".png", in ascending byte order. A folder that
// cannot be listed holds nothing.
std::vector<std::string> fixtureNames(const std::filesystem::path& folder);

// The limits that depend on the hardware the model runs on; an absent one does not apply.
struct GateLimits {
    std::optional<double> maxPeakMemoryGB;
    std::optional<double> minMeanTokensPerSecond;
};

// One pipeline run of a request, as the benchmark asks for them: default candidates, raw
// baselines on, no progress.
using PipelineRun = std::function<NativePipelineResult(const NativeTraceRequest&)>;

// Prints the header, one row per fixture (flushed as it is printed) and the summary line, and
// returns the failure texts, empty when every gate passed. A failing run ends it with that
// failure; rows printed before stay printed.
std::vector<std::string> runFixtures(const std::filesystem::path& folder,
                                     const std::vector<std::string>& names, const ReferenceTable& references,
                                     const GateLimits& limits, const PipelineRun& run, std::ostream& out);

// "Parity/performance gate failed:" and the failure texts, one per indented line.
std::string gateFailureMessage(const std::vector<std::string>& failures);

}  // namespace qv::LegacyFixtureBenchmark
