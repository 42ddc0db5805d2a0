#pragma once

#include "cli/cli_actions.h"

namespace qv::cli {

// Every command body the command module carries, as the entry it hands the executable.
struct CommandBodies {
    decltype(&CLIActions::runDoctor) runDoctor;
    decltype(&CLIActions::runPresets) runPresets;
    decltype(&CLIActions::runInstallCLI) runInstallCLI;
    decltype(&CLIActions::runUninstallCLI) runUninstallCLI;
    decltype(&CLIActions::runConvert) runConvert;
    decltype(&CLIActions::runBatch) runBatch;
    decltype(&CLIActions::runTrace) runTrace;
    decltype(&CLIActions::runFacetor) runFacetor;
    decltype(&CLIActions::runInspect) runInspect;
    decltype(&CLIActions::runOutlineText) runOutlineText;
    decltype(&CLIActions::runRetype) runRetype;
    decltype(&CLIActions::runPreflight) runPreflight;
    decltype(&CLIActions::runScore) runScore;
    decltype(&CLIActions::runServeNative) runServeNative;
    decltype(&CLIActions::runMCP) runMCP;
    decltype(&CLIActions::runBenchmarkRun) runBenchmarkRun;
    decltype(&CLIActions::runBenchmarkBuildCorpus) runBenchmarkBuildCorpus;
};

// The one symbol the command module exports: a function returning its CommandBodies.
inline constexpr const char* kCommandBodiesEntry = "qv_cli_command_bodies";
using CommandBodiesEntry = const CommandBodies* (*)();

}  // namespace qv::cli
