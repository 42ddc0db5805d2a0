#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/benchmark_command_values.h"
#include "cli/command_values.h"

// The bodies of the commands, built into the command module (the executable reaches them through
// command_module.h). Each prints its result on standard output and throws its failures
// (CLIFailure for rejected values) to the runner.
namespace qv::CLIActions {

void runDoctor();
void runPresets(bool json);
void runInstallCLI(const std::optional<std::string>& targetPath);
void runUninstallCLI(const std::optional<std::string>& targetPath);
void runConvert(const ConvertCommand& command);
void runBatch(const BatchCommand& command);
void runTrace(const TraceCommand& command);
void runFacetor(const std::string& input, const std::string& output);
void runInspect(const std::string& svgPath);
void runOutlineText(const std::string& svgPath, const std::string& outputPath);
void runRetype(const std::string& origPath, const std::string& svgPath, const std::string& outputPath);
void runPreflight(const std::string& svgPath);
void runScore(const std::string& origPath, const std::string& svgPath);
void runServeNative(uint16_t port, bool useToken, const std::string& precisionRaw);
void runMCP(const MCPCommand& command);
void runBenchmarkRun(const BenchmarkRunCommand& command);
// The legacy fixture benchmark that `benchmark run --fixtures-dir` runs; paths as typed.
void runBenchmark(const std::string& fixturesPath, const std::optional<std::string>& metricsPath,
                  const std::string& precisionRaw);
void runBenchmarkBuildCorpus(const BenchmarkBuildCorpusCommand& command);

}  // namespace qv::CLIActions
