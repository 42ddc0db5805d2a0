// benchmark run --fixtures-dir: the legacy fixture benchmark through the warmed model actor.
#include <chrono>
#include <filesystem>
#include <iostream>

#include "cli/cli_actions.h"
#include "cli/cli_failure.h"
#include "cli/option_parsing.h"
#include "cli/resource_location.h"
#include "services/benchmark/legacy_fixture_benchmark.h"
#include "services/benchmark/number_text.h"
#include "engine/root/engine.h"
#include "model/registry/model_registry.h"

namespace qv::CLIActions {
namespace {

namespace fs = std::filesystem;
namespace bench = LegacyFixtureBenchmark;

// The limits of the registry entry that runs the precision; an entry without them (the CPU
// backend until it is measured on the real checkpoint) leaves those gates out.
bench::GateLimits gateLimitsFor(model::MLXModelPrecision precision) {
    const auto entry = model::ModelRegistry::shared().entry(precision);
    if (!entry)
        return {};
    return {entry->benchmarkGates.maxPeakMemoryGB, entry->benchmarkGates.minMeanTokensPerSecond};
}

void warmAndReport(Engine& engine) {
    const auto started = std::chrono::steady_clock::now();
    engine.warmModel();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::cout << "Warmup (" << model::capitalName(engine.precision()) << "): " << NumberText::fixed(took.count(), 2)
              << "s" << std::endl;
}

}  // namespace

void runBenchmark(const std::string& fixturesPath, const std::optional<std::string>& metricsPath,
                  const std::string& precisionRaw) {
    (void)locateResourceBundle();
    const model::MLXModelPrecision precision = *model::precisionFromRawValue(parsePrecision(precisionRaw));

    const fs::path folder(fixturesPath);
    const std::vector<std::string> fixtures = bench::fixtureNames(folder);
    if (fixtures.empty())
        throw CLIFailure::usage("No PNG fixtures found in " + fixturesPath);
    const bench::ReferenceTable references =
        metricsPath ? bench::readReferenceTable(*metricsPath) : bench::ReferenceTable{};

    Engine engine(precision);
    warmAndReport(engine);
    const bench::PipelineRun run = [&](const NativeTraceRequest& request) { return engine.run(request); };
    const std::vector<std::string> failures =
        bench::runFixtures(folder, fixtures, references, gateLimitsFor(precision), run, std::cout);
    if (!failures.empty())
        throw CLIFailure::benchmarkFailed(bench::gateFailureMessage(failures));
}

}  // namespace qv::CLIActions
