#pragma once
// The folder watcher over the batch runner's discovery, settling wait and digests: the first pass
// runs in start() on the GUI thread; later scans run on a thread of the watch's own, once a second
// and whenever the root folder reports a change (inotify), and their hand-overs come back to the
// GUI thread. Only one scan runs at a time.
//
// What is known of a file is its stored fingerprint or, while its conversion has not ended, the
// fingerprint it was handed over with (kept in memory only). A file is examined when its size or
// modification time differs from what is known; it is handed over once it has settled, unless its
// content is the same (then only its time is refreshed).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/services/folder_watcher.h"
#include "app/services/watch_state_file.h"

namespace qv {
class DirectoryWakeupGroup;
}

namespace qv::app {

class PollingFolderWatcher final : public FolderWatcher {
    Q_OBJECT

  public:
    struct Timing {
        std::chrono::milliseconds pollInterval{1000};
        // Between the size readings that tell a file has stopped growing.
        std::uint64_t settleDelayMs = 250;
        // How often the scan thread looks at the change flag between polls.
        std::chrono::milliseconds wakeupCheck{100};
    };

    // Reads the state file once.
    explicit PollingFolderWatcher(std::filesystem::path stateFileURL, QObject* parent = nullptr);
    PollingFolderWatcher(std::filesystem::path stateFileURL, Timing timing, QObject* parent = nullptr);
    ~PollingFolderWatcher() override;

    std::optional<std::filesystem::path> watchedURL() const override { return watchedURL_; }
    bool isWatching() const override { return watchedURL_.has_value(); }
    std::int64_t processedCount() const override { return processedCount_; }
    bool autoExportToSubfolder() const override { return autoExport_; }
    void setAutoExportToSubfolder(bool on) override;

    bool start(const std::filesystem::path& folder, bool watchSubfolders,
               const std::optional<std::filesystem::path>& excludedOutputDir, bool processExisting,
               NewFilesCallback onNewFiles) override;
    void stop() override;
    void conversionEnded(const std::filesystem::path& file) override;

  private:
    struct Scope {
        std::filesystem::path root;
        std::string rootKey;
        std::filesystem::path skippedFolder;
        bool watchSubfolders = true;
        std::uint64_t generation = 0;
    };
    struct Handed {
        std::string rootKey;
        WatchFileFingerprint fingerprint;
    };
    struct Found {
        std::filesystem::path file;
        std::string relativePath;
    };
    struct Listing {
        std::vector<Found> files;
        std::int64_t namesNotUTF8 = 0;
    };

    Listing list(const Scope& scope) const;
    // What is known of the root's files: stored fingerprints, overridden by handed-over ones.
    RootFingerprints knownLocked(const std::string& rootKey) const;
    void saveLocked();

    void scanLoop(Scope scope, std::stop_token stop);
    // False when the root can no longer be read.
    bool scanOnce(const Scope& scope, std::stop_token stop);
    void deliver(std::uint64_t generation, std::vector<std::filesystem::path> files);
    void folderLost(std::uint64_t generation);
    void entriesSkipped(std::uint64_t generation, std::int64_t namesNotUTF8, std::int64_t linkLoops);

    const std::filesystem::path stateFileURL_;
    const Timing timing_;

    // GUI thread only.
    std::optional<std::filesystem::path> watchedURL_;
    std::int64_t processedCount_ = 0;
    bool autoExport_ = true;
    NewFilesCallback onNewFiles_;
    bool reportedSkips_ = false;
    std::unique_ptr<DirectoryWakeupGroup> wakeups_;
    std::jthread scanThread_;

    // Shared with the scan thread.
    mutable std::mutex lock_;
    WatchState persisted_;
    std::map<std::string, Handed> handed_;  // by the handed-over file's path
    std::atomic<std::uint64_t> generation_{0};
};

}  // namespace qv::app
