// The command module's entry: the executable finds the bodies through this one exported function.
#include "cli/command_bodies.h"
#include "base/imaging/buffer_reuse.h"

namespace {

constexpr qv::cli::CommandBodies kBodies{
    .runDoctor = &qv::CLIActions::runDoctor,
    .runPresets = &qv::CLIActions::runPresets,
    .runInstallCLI = &qv::CLIActions::runInstallCLI,
    .runUninstallCLI = &qv::CLIActions::runUninstallCLI,
    .runConvert = &qv::CLIActions::runConvert,
    .runBatch = &qv::CLIActions::runBatch,
    .runTrace = &qv::CLIActions::runTrace,
    .runFacetor = &qv::CLIActions::runFacetor,
    .runInspect = &qv::CLIActions::runInspect,
    .runOutlineText = &qv::CLIActions::runOutlineText,
    .runRetype = &qv::CLIActions::runRetype,
    .runPreflight = &qv::CLIActions::runPreflight,
    .runScore = &qv::CLIActions::runScore,
    .runServeNative = &qv::CLIActions::runServeNative,
    .runMCP = &qv::CLIActions::runMCP,
    .runBenchmarkRun = &qv::CLIActions::runBenchmarkRun,
    .runBenchmarkBuildCorpus = &qv::CLIActions::runBenchmarkBuildCorpus,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const qv::cli::CommandBodies* qv_cli_command_bodies() {
    // The executable asks for the bodies once, just before it runs one: image work follows.
    qv::BufferReuse::keepFreedImageBuffers();
    return &kBodies;
}
