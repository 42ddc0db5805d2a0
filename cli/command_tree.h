#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/benchmark_command_values.h"
#include "cli/command_values.h"
#include "cli/option_binding.h"

namespace qv::cli {

struct SmallCommandValues {
    bool presetsJSON = false;
    std::optional<std::string> installTarget;
    std::optional<std::string> uninstallTarget;
    std::string facetorInput, facetorOutput;
    std::string inspectInput;
    std::string outlineInput, outlineOutput;
    std::string retypeOrigImage, retypeInputSVG, retypeOutput;
    std::string preflightInput;
    std::string scoreOrigImage, scoreCandidateSVG;
    std::vector<std::string> helpWords;
};

// The whole command vocabulary of the command line on one argument parser: the root command with
// its version flag, every subcommand in help order with its options and defaults, and the run
// operation each one hands its values to.
class CommandTree {
  public:
    using RunOperation = std::function<void()>;

    CommandTree();
    CommandTree(const CommandTree&) = delete;
    CommandTree& operator=(const CommandTree&) = delete;

    // Parses the words after the executable path and returns what the chosen command runs (with no
    // subcommand, or for the help subcommand: printing the help asked for). Throws CLI::ParseError,
    // whose exit code is 0 for help and version requests.
    RunOperation parse(const std::vector<std::string>& arguments);

    const CLI::App& root() const { return root_; }
    // The innermost command the parser entered, the one an error is reported against.
    const CLI::App& deepestParsedCommand() const;
    // "quorvel", "quorvel trace", ...
    static std::string commandPath(const CLI::App& command);

    ConvertCommand convert;
    BatchCommand batch;
    TraceCommand trace;
    ServeNativeCommand serveNative;
    MCPCommand mcp;
    BenchmarkRunCommand benchmarkRun;
    BenchmarkBuildCorpusCommand buildCorpus;
    SmallCommandValues small;

  private:
    CLI::App& addCommand(const std::string& word, const std::string& abstract, RunOperation run);
    void declareConvert();
    void declareBatch();
    void declareTrace();
    void declareBenchmark();
    static std::vector<std::string> withDefaultBenchmarkSubcommand(std::vector<std::string> arguments);
    RunOperation helpFor(const std::vector<std::string>& words) const;

    CLI::App root_;
    std::vector<std::pair<const CLI::App*, RunOperation>> runs_;
    FlagGroup<UnderbasePreference> convertUnderbase_, batchUnderbase_;
    FlagGroup<DaemonPreference> convertDaemon_, batchDaemon_;
    CLI::App* convertApp_ = nullptr;
    CLI::App* batchApp_ = nullptr;
    CLI::App* helpApp_ = nullptr;
    CLI::App* benchmarkApp_ = nullptr;
};

}  // namespace qv::cli
