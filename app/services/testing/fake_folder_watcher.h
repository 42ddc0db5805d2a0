#pragma once
// A scripted folder watcher: start() answers what the test says and hands over the files the test
// queued for it; later hand-overs and problems come when the test sends them. Every call is
// recorded. No file system is read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/services/folder_watcher.h"

namespace qv::app::testing {

class FakeFolderWatcher : public FolderWatcher {
  public:
    struct StartCall {
        std::filesystem::path folder;
        bool watchSubfolders = true;
        std::optional<std::filesystem::path> excludedOutputDir;
        bool processExisting = false;
    };

    using FolderWatcher::FolderWatcher;

    // ---- what the test sets ----

    // What start() answers.
    bool startSucceeds = true;
    // Handed over by a successful start() with processExisting, before it returns.
    std::vector<std::filesystem::path> existingFiles;

    // A later hand-over of the running watch, as the event loop brings it; nothing while stopped.
    void deliver(const std::vector<std::filesystem::path>& files) {
        if (!watchedURL_ || !onNewFiles_ || files.empty())
            return;
        processedCount_ += static_cast<std::int64_t>(files.size());
        emit changed();
        onNewFiles_(files);
    }
    // A problem as the watcher reports it; a vanished folder stops the watch first.
    void report(const FolderWatchProblem& problem) {
        if (problem.kind == FolderWatchProblem::Kind::folderUnavailable)
            stopWatching();
        emit problemFound(problem);
    }

    // ---- what the test reads ----

    std::vector<StartCall> startCalls;
    int stopCalls = 0;
    std::vector<std::filesystem::path> endedConversions;

    // ---- FolderWatcher ----

    std::optional<std::filesystem::path> watchedURL() const override { return watchedURL_; }
    bool isWatching() const override { return watchedURL_.has_value(); }
    std::int64_t processedCount() const override { return processedCount_; }
    bool autoExportToSubfolder() const override { return autoExport_; }
    void setAutoExportToSubfolder(bool on) override {
        autoExport_ = on;
        emit changed();
    }

    bool start(const std::filesystem::path& folder, bool watchSubfolders,
               const std::optional<std::filesystem::path>& excludedOutputDir, bool processExisting,
               NewFilesCallback onNewFiles) override {
        startCalls.push_back({folder, watchSubfolders, excludedOutputDir, processExisting});
        stopWatching();
        if (!startSucceeds)
            return false;
        watchedURL_ = folder;
        onNewFiles_ = std::move(onNewFiles);
        processedCount_ = 0;
        emit changed();
        if (processExisting)
            deliver(existingFiles);
        return true;
    }
    void stop() override {
        ++stopCalls;
        stopWatching();
    }
    void conversionEnded(const std::filesystem::path& file) override { endedConversions.push_back(file); }

  private:
    void stopWatching() {
        watchedURL_.reset();
        onNewFiles_ = nullptr;
        emit changed();
    }

    std::optional<std::filesystem::path> watchedURL_;
    NewFilesCallback onNewFiles_;
    std::int64_t processedCount_ = 0;
    bool autoExport_ = true;
};

}  // namespace qv::app::testing
