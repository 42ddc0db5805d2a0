#include "services/batch/batch_run_p.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <thread>

#include "services/batch/batch_discovery.h"
#include "services/batch/batch_runner_error.h"
#include "services/batch/daemon_delegation.h"
#include "services/batch/local_item_processing.h"
#include "services/batch/output_conflicts.h"
#include "base/encoding/sha256.h"
#include "base/encoding/utc_timestamp.h"

namespace qv::BatchRunner {
namespace fs = std::filesystem;

BatchRun::BatchRun(BatchJobOptions options, const EngineFactory& engineFactory, const EventSink& onEvent,
                   RunSignals signals)
    : options_(std::move(options)), engineFactory_(engineFactory), onEvent_(onEvent), signals_(std::move(signals)) {}

BatchRunSummary BatchRun::execute() {
    // Discovery, then the dry run (which wins over watching) or the real run.
    warnAboutUnreadableInputs();
    const std::vector<BatchDiscoveredFile> files = discoverFiles(options_.inputs, options_.recursive, options_.outputDir);
    if (!options_.watch && files.empty())
        throw BatchRunnerError::noInputsFound();
    manifestURL_ = manifestURL(options_);
    checkRunFiles({manifestURL_, options_.outputDir / kCacheFileName}, files);
    if (options_.dryRun)
        return dryRun(files);

    prepare();
    findOutputConflicts(files);

    // First pass over everything found, then the watch phase when asked for.
    runPass(files, [this] { return signals_.cancellation.stop_requested(); }, [] {});
    if (options_.watch)
        watch();

    const BatchManifest manifest = writeCurrentManifest();
    return {manifest,         manifestURL_,    manifest.viaDaemon, manifest.processed,
            manifest.skipped, manifest.failed, warnings_,          manifestFailure_};
}

BatchRunSummary BatchRun::dryRun(const std::vector<BatchDiscoveredFile>& files) {
    const std::string mode(rawValue(options_.conversion.mode));
    std::vector<BatchManifestItem> items;
    for (const BatchDiscoveredFile& file : files) {
        std::vector<std::string> planned;
        for (const fs::path& output : resolvedOutputURLs(file, options_))
            planned.push_back(output.string());
        if (onEvent_)
            onEvent_(BatchEvent{"dry_run", file.relativePath, "planned", {}, {}, {}, mode, false, false, 0.0, planned, {}});
        std::optional<std::string> digest;
        try {
            digest = Sha256::fileHex(file.inputURL);
        } catch (const std::exception&) {
        }
        items.push_back({file.inputURL.string(), file.relativePath, "planned", digest, {}, {}, {}, {}, mode, false,
                         false, 0.0, planned, {}});
    }
    return {manifestOf(std::move(items), false), manifestURL_, false, 0, 0, 0, {}};
}

void BatchRun::prepare() {
    // The output folder, the digest cache, then the daemon decision: a probed bridge serves the
    // run when its precision is the job's, or for facetor jobs whatever its precision.
    fs::create_directories(options_.outputDir);
    cacheURL_ = options_.outputDir / kCacheFileName;
    cache_ = loadCache(cacheURL_);
    if (!options_.useDaemon)
        return;
    if (const auto status = probeDaemon(options_.bridgeFileURL); status && bridgeServes(*status, options_.conversion))
        daemonInfo_ = status->info;
}

std::size_t BatchRun::passWidth(std::size_t fileCount) const {
    if (options_.conversion.mode != NativeTraceMode::facetor || daemonInfo_ || fileCount < 2)
        return 1;
    const std::size_t wanted =
        options_.concurrentFiles ? options_.concurrentFiles : std::max(1u, std::thread::hardware_concurrency());
    return std::min(wanted, fileCount);
}

void BatchRun::runPass(const std::vector<BatchDiscoveredFile>& files, const std::function<bool()>& stopNow,
                       const std::function<void()>& afterCommit) {
    // Each file sees the cache record it had before the pass: only its own commit changes it.
    std::vector<std::optional<BatchCacheRecord>> cached;
    for (const BatchDiscoveredFile& file : files) {
        const auto it = cache_.find(file.relativePath);
        cached.push_back(it == cache_.end() ? std::nullopt : std::optional(it->second));
    }
    const std::size_t width = passWidth(files.size());
    if (width == 1) {
        for (std::size_t i = 0; i < files.size() && !stopNow(); ++i) {
            std::vector<ItemResult> one;
            one.push_back(handleItem(files[i], cached[i]));
            if (commitInOrder(std::move(one)))
                afterCommit();
        }
        return;
    }

    // Workers take files in order and park their results; this thread commits them in order,
    // each time all that are ready in a row, so the disk writes of a commit do not hold back the
    // workers.
    std::mutex lock;
    std::condition_variable ready;
    std::vector<std::optional<ItemResult>> results(files.size());
    std::size_t nextToTake = 0;
    std::size_t workersDone = 0;
    {
        std::vector<std::jthread> workers;
        for (std::size_t w = 0; w < width; ++w) {
            workers.emplace_back([&] {
                for (;;) {
                    std::size_t index;
                    {
                        std::lock_guard guard(lock);
                        if (nextToTake == files.size() || stopNow())
                            break;
                        index = nextToTake++;
                    }
                    ItemResult result = handleItem(files[index], cached[index]);
                    std::lock_guard guard(lock);
                    results[index] = std::move(result);
                    ready.notify_all();
                }
                std::lock_guard guard(lock);
                ++workersDone;
                ready.notify_all();
            });
        }
        for (std::size_t i = 0; i < files.size();) {
            std::vector<ItemResult> group;
            {
                std::unique_lock guard(lock);
                ready.wait(guard, [&] { return results[i] || (workersDone == width && i >= nextToTake); });
                for (; i < files.size() && results[i]; ++i) group.push_back(std::move(*results[i]));
            }
            if (group.empty())
                break;
            if (commitInOrder(std::move(group)))
                afterCommit();
        }
    }
}

std::size_t BatchRun::commitInOrder(std::vector<ItemResult> results) {
    // In the order a one-at-a-time run keeps: digests seen and the cache, then items and events.
    // Results ready together write the cache once, before any of their events: every file
    // reported is in the cache on disk.
    bool cacheChanged = false;
    for (ItemResult& result : results) {
        if (result.kind == ItemResult::Kind::leftForLater)
            continue;
        seenDigests_[result.inputPath] = result.seen;
        if (result.bridgeFailed)
            daemonInfo_.reset();
        if (result.cacheRecord) {
            cache_[result.item.relativePath] = *result.cacheRecord;
            cacheChanged = true;
        }
    }
    if (cacheChanged && !saveCache(cache_, cacheURL_))
        warn("Could not write the digest cache " + cacheURL_.string() + "; unchanged files will be converted again.");
    std::size_t committed = 0;
    for (ItemResult& result : results) {
        if (result.kind == ItemResult::Kind::leftForLater)
            continue;
        manifestItems_[result.item.relativePath] = result.item;
        if (onEvent_)
            onEvent_(result.event);
        ++committed;
    }
    return committed;
}

BatchManifest BatchRun::manifestOf(std::vector<BatchManifestItem> items, bool viaDaemon) const {
    const auto count = [&](const char* status) {
        return std::int64_t(std::count_if(items.begin(), items.end(), [&](const auto& i) { return i.status == status; }));
    };
    BatchManifest manifest;
    manifest.generatedAt = UTCTimestamp::now();
    manifest.outputDir = options_.outputDir.string();
    manifest.totalFiles = std::int64_t(items.size());
    manifest.processed = count("processed");
    manifest.skipped = count("skipped");
    manifest.failed = count("failed");
    manifest.viaDaemon = viaDaemon;
    manifest.items = std::move(items);
    return manifest;
}

void BatchRun::warn(const std::string& message) {
    if (std::find(warnings_.begin(), warnings_.end(), message) == warnings_.end())
        warnings_.push_back(message);
}

void BatchRun::warnAboutUnreadableInputs() {
    for (const fs::path& input : options_.inputs) {
        std::error_code error;
        const fs::file_status status = fs::status(input, error);
        if (!error && fs::exists(status) && !fs::is_directory(status) && !fs::is_regular_file(status))
            warn("Skipped " + input.string() + ": not a regular file.");
    }
}

void BatchRun::findOutputConflicts(const std::vector<BatchDiscoveredFile>& discovered) {
    outputConflicts_ = outputConflicts(discovered, options_, {manifestURL_, options_.outputDir / kCacheFileName});
}

BatchManifest BatchRun::writeCurrentManifest() {
    // The map holds the items in the byte order of their relative paths: code-point order for UTF-8.
    std::vector<BatchManifestItem> items;
    bool viaDaemon = false;
    for (const auto& [path, item] : manifestItems_) {
        items.push_back(item);
        viaDaemon = viaDaemon || item.viaDaemon;
    }
    BatchManifest manifest = manifestOf(std::move(items), viaDaemon);
    // A manifest that cannot be written never stops a run, but the run reports it as failed.
    try {
        writeManifest(manifest, manifestURL_);
        manifestFailure_.reset();
    } catch (const std::exception& error) {
        manifestFailure_ = "Could not write the manifest " + manifestURL_.string() + ": " + error.what();
    }
    return manifest;
}

}  // namespace qv::BatchRunner
