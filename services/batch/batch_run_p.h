#pragma once
// One call of BatchRunner::run: its state and its phases. Private to the batch module.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/batch/batch_discovered_file.h"
#include "services/batch/batch_runner.h"
#include "services/batch/file_settling.h"

namespace qv::BatchRunner {

// What the run last saw of an input: its digest ("" when it could not be read) and, for a file
// that could not be read, its size and time, so the watch waits for either to change.
struct SeenFile {
    std::string digest;
    std::optional<FileFingerprint> fingerprint;
};

// One file's result, made by the per-file step and committed to the run state in file order.
struct ItemResult {
    enum class Kind { handled, leftForLater };
    Kind kind = Kind::handled;
    std::string inputPath;
    SeenFile seen;
    BatchManifestItem item;
    BatchEvent event;
    std::optional<BatchCacheRecord> cacheRecord;  // processed with a known digest
    bool bridgeFailed = false;
};

class BatchRun {
  public:
    BatchRun(BatchJobOptions options, const EngineFactory& engineFactory, const EventSink& onEvent,
             RunSignals signals);
    BatchRunSummary execute();

  private:
    using Clock = std::chrono::steady_clock;

    BatchRunSummary dryRun(const std::vector<BatchDiscoveredFile>& files);
    void prepare();
    // Handles the files in order: one at a time, or, for facetor jobs converted in-process, up to
    // the job's concurrency at once with every result committed in file order all the same.
    // `stopNow` is asked before each file is started; `afterCommit` after each commit that took
    // in at least one file.
    void runPass(const std::vector<BatchDiscoveredFile>& files, const std::function<bool()>& stopNow,
                 const std::function<void()>& afterCommit);
    std::size_t passWidth(std::size_t fileCount) const;
    void watch();
    bool isUnchanged(const BatchDiscoveredFile& file) const;

    // The per-file step, without touching run state other than the daemon record (read) and the
    // engine slot (locked): safe to run for several files at once.
    ItemResult handleItem(const BatchDiscoveredFile& file, const std::optional<BatchCacheRecord>& cached);
    // Fills in the processed outcome; throws for a failed one.
    void convertItem(const BatchDiscoveredFile& file, const std::string& digest, Clock::time_point started,
                     ItemResult& result);
    std::shared_ptr<NativeVectorizationEngine> localEngine();
    // Commits consecutive results in file order; the number taken in (files left for a later
    // cycle are not).
    std::size_t commitInOrder(std::vector<ItemResult> results);
    BatchManifest writeCurrentManifest();
    BatchManifest manifestOf(std::vector<BatchManifestItem> items, bool viaDaemon) const;
    void warn(const std::string& message);
    // Files that are named but cannot be read as images (a FIFO, a device) are left out with a
    // warning rather than blocking the run.
    void warnAboutUnreadableInputs();
    // Which of the discovered files may not write their outputs, and why; asked by each file.
    void findOutputConflicts(const std::vector<BatchDiscoveredFile>& discovered);

    BatchJobOptions options_;
    const EngineFactory& engineFactory_;
    const EventSink& onEvent_;
    RunSignals signals_;

    std::filesystem::path manifestURL_;
    std::optional<std::string> manifestFailure_;
    std::filesystem::path cacheURL_;
    BatchCache cache_;
    std::optional<BridgeDiscoveryInfo> daemonInfo_;
    std::mutex engineLock_;
    std::shared_ptr<NativeVectorizationEngine> localEngine_;
    std::map<std::string, BatchManifestItem> manifestItems_;
    std::map<std::string, SeenFile> seenDigests_;
    std::vector<std::string> warnings_;
    std::map<std::string, std::string> outputConflicts_;  // relative path -> why it fails
};

}  // namespace qv::BatchRunner
