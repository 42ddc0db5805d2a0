// doctor: a read-only report on this installation. Every probe's failure is a value in the
// report, never a failure of the command.
#include <sys/utsname.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_actions.h"
#include "cli/cli_link_installer.h"
#include "cli/resource_location.h"
#include "services/batch/daemon_delegation.h"
#include "services/discovery/bridge_discovery.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"
#include "model/checkpoint/runtime_probe.h"
#include "model/tensor/target_pins.h"

namespace qv::CLIActions {
namespace {

namespace fs = std::filesystem;

// A probe that throws reports this instead of its value.
std::string reported(const std::function<std::string()>& probe) {
    // Only std::exception is caught. Its message becomes the report line, so one failing probe
    // leaves every other line printed.
    try {
        return probe();
    } catch (const std::exception& error) {
        return std::string("unavailable (") + error.what() + ")";
    }
}

std::string architecture() {
    // Zero-initialised, so a machine field that uname leaves empty reads as an empty string. A
    // failed call and an empty field both report "unknown".
    struct utsname names {};
    if (::uname(&names) != 0 || names.machine[0] == '\0')
        return "unknown";
    return names.machine;
}

std::string resourceFolder() {
    const std::optional<fs::path> found = locateResourceBundle();
    if (!found)
        return "not found (no " + std::string(kResourceBundleName) + " folder beside the executable)";
    // The lookup may return the marker file itself. In that case its folder is shown, and
    // otherwise the path is shown as found.
    return (found->filename() == kResourceMarkerFile ? found->parent_path() : *found).string();
}

std::string vectorizerLibrary() {
    // Run through reported, so an exception from the version call becomes this line's text.
    return "v" + FerroxVecBridge::version() +
           " (cairo renderer/Clipper geometry/DXF writer/colour-cluster tracer)";
}

std::string tensorLayer() {
    return "quorvel tensor layer v" + model::MLXTargetPins::bindingVersion + " on " +
           model::MLXTargetPins::blasLibrary() + " (the model runs on the CPU)";
}

// The probe gives up after 1.5 s, so a discovery file left by a bridge that hangs costs no more.
std::string bridgeStatus() {
    const fs::path file = BridgeDiscovery::defaultBridgeFileURL();
    const std::optional<DaemonProbeStatus> status = BatchRunner::probeDaemon(file);
    // An empty result means no answering bridge. The discovery file's path is printed so the user
    // sees which file was checked.
    if (!status)
        return "offline (" + file.string() + ")";
    return "online @ " + status->info.url + " (pid=" + std::to_string(status->info.pid) +
           ", model_loaded=" + (status->modelLoaded ? "true" : "false") + ", precision=" + status->precision +
           ")";
}

// Each standard path that is a link, with the destination as stored in it.
std::string installedLinks() {
    std::string entries;
    for (const fs::path& path : QuorvelCLIRunner::standardCLISymlinkPaths()) {
        std::error_code error;
        // Error codes keep these calls from throwing. A missing path, a non-link or an unreadable
        // link is skipped without a message.
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            continue;
        const fs::path destination = fs::read_symlink(path, error);
        if (error)
            continue;
        // Entries are joined with "; ", so two links give "a -> x; b -> y".
        entries += (entries.empty() ? "" : "; ") + path.string() + " -> " + destination.string();
    }
    return entries.empty() ? "not installed (run quorvel install-cli)" : entries;
}

std::vector<std::string> checkpointLines(const model::MLXSystemSummary& summary) {
    std::vector<std::string> lines;
    for (const model::MLXCheckpointStatus& checkpoint : summary.checkpoints) {
        const std::string state =
            checkpoint.downloaded
                ? "cached (" + (checkpoint.localPath ? checkpoint.localPath->string() : "") + ")"
                : "not downloaded";
        lines.push_back("  Checkpoint [" + model::capitalName(checkpoint.precision) +
                        "]:   " + checkpoint.repoID + " -> " + state);
    }
    return lines;
}

}  // namespace

void runDoctor() {
    const std::string resources = reported(resourceFolder);
    model::MLXSystemSummary summary;
    std::string memory;
    // One probe feeds three outputs (memory, GPU and checkpoints), so it is wrapped here rather
    // than through reported. If it throws, summary keeps its default-constructed value, and the
    // GPU and checkpoint lines read from that.
    try {
        summary = model::MLXRuntimeProbe::summary();
        memory = std::to_string(summary.unifiedMemoryGB) + " GB";
    } catch (const std::exception& error) {
        memory = std::string("unavailable (") + error.what() + ")";
    }
    const std::string bridge = reported(bridgeStatus);

    std::cout << "Quorvel Native Diagnostics\n"
              << "  Architecture:        " << architecture() << "\n"
              << "  Memory:              " << memory << "\n"
              << "  GPU:                 " << summary.metalDeviceName.value_or("none (CPU backend)") << "\n"
              << "  Resources:           " << resources << "\n"
              << "  quorvel-vec:     " << reported(vectorizerLibrary) << "\n"
              << "  Tensor Layer:        " << reported(tensorLayer) << "\n"
              << "  Daemon Bridge:       " << bridge << "\n"
              << "  CLI Symlink:         " << reported(installedLinks) << "\n";
    // Checkpoint lines follow the fixed block, one per checkpoint in the summary's order.
    for (const std::string& line : checkpointLines(summary)) std::cout << line << "\n";
    // Flushed explicitly because the lines above end with "\n", not std::endl.
    std::cout.flush();
}

}  // namespace qv::CLIActions
