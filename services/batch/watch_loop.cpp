// The watch phase: after the first pass, sleep, rescan and handle what is new or changed, until
// the run is cancelled or its stop signal fires.
#include <algorithm>

#include "services/batch/batch_discovery.h"
#include "services/batch/batch_run_p.h"
#include "services/batch/watch_wakeups.h"
#include "base/encoding/sha256.h"

namespace qv::BatchRunner {
namespace {

namespace fs = std::filesystem;

// However small the setting, a rescan (which reads every watched image in full) waits this long.
constexpr std::uint64_t kShortestPollMs = 100;

std::vector<fs::path> watchRoots(const std::vector<fs::path>& inputs) {
    std::vector<fs::path> roots;
    for (const fs::path& input : inputs) {
        std::error_code error;
        if (fs::is_directory(input, error))
            roots.push_back(input);
    }
    return roots;
}

}  // namespace

bool BatchRun::isUnchanged(const BatchDiscoveredFile& file) const {
    const auto seen = seenDigests_.find(file.inputURL.string());
    if (seen == seenDigests_.end())
        return false;
    std::string digest;
    try {
        digest = Sha256::fileHex(file.inputURL);
    } catch (const std::exception&) {
        // Unreadable again: worth another try only once its size or time has moved.
        return seen->second.digest.empty() && seen->second.fingerprint &&
               seen->second.fingerprint == fingerprint(file.inputURL);
    }
    return digest == seen->second.digest;
}

void BatchRun::watch() {
    StopFlag stopFlag;
    const std::stop_callback onStopSignal(signals_.stopSignal, [&] { stopFlag.trigger(); });
    DirectoryWakeupGroup wakeups(watchRoots(options_.inputs));
    const std::uint64_t intervalMs = std::max(options_.watchPollIntervalMs, kShortestPollMs);
    const auto stopNow = [&] { return signals_.cancellation.stop_requested() || stopFlag.isStopped(); };

    while (!stopNow()) {
        sleepFor(intervalMs, signals_.cancellation);
        if (stopNow())
            break;
        // Every cycle rescans everything: the flag only sees the roots themselves, not subfolders.
        (void)wakeups.consumeDirtyFlag();
        std::vector<BatchDiscoveredFile> changed;
        const std::vector<BatchDiscoveredFile> discovered =
            discoverFiles(options_.inputs, options_.recursive, options_.outputDir);
        findOutputConflicts(discovered);
        for (const BatchDiscoveredFile& file : discovered) {
            if (stopNow())
                break;
            if (!isUnchanged(file))
                changed.push_back(file);
        }
        runPass(changed, stopNow, [this] { writeCurrentManifest(); });
    }
    wakeups.stop();
}

}  // namespace qv::BatchRunner
