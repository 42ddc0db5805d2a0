#pragma once
// Watches one folder while the studio runs and hands the images that appear or change in it to
// the view model, which queues them for conversion with the watch recipe. It converts nothing.
// Files are found by the batch runner's discovery rules (image extensions, hidden names and
// output folders skipped); a file is handed over once it has stopped growing, and a fingerprint
// of it (size, time, digest) is kept in the watch state file once its conversion has ended, so
// that an unchanged file is never handed over twice, also across restarts.
//
// Every member is called on the GUI thread; the callback and the signals come on it too.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QMetaType>
#include <QObject>

namespace qv::app {

// Something the watcher could not do, said once per watch.
struct FolderWatchProblem {
    enum class Kind {
        // The watched folder vanished or can no longer be read; the watch has stopped.
        folderUnavailable,
        // Entries that are left out (names that are not UTF-8, symbolic-link loops); the watch
        // goes on without them.
        entriesSkipped,
    };
    Kind kind = Kind::folderUnavailable;
    std::filesystem::path root;
    // What happened, for the user; the view model may word it its own way.
    std::string message;

    friend bool operator==(const FolderWatchProblem&, const FolderWatchProblem&) = default;
};

class FolderWatcher : public QObject {
    Q_OBJECT

  public:
    using NewFilesCallback = std::function<void(const std::vector<std::filesystem::path>& files)>;

    using QObject::QObject;

    // ---- published state (changed() announces every change) ----

    // The canonical root of the running watch; absent while stopped.
    virtual std::optional<std::filesystem::path> watchedURL() const = 0;
    virtual bool isWatching() const = 0;
    // Files handed over since the last start.
    virtual std::int64_t processedCount() const = 0;
    // The user's switch for writing the recipe's outputs of watched files: on at every launch,
    // never stored, never read by the watcher itself.
    virtual bool autoExportToSubfolder() const = 0;
    virtual void setAutoExportToSubfolder(bool on) = 0;

    // ---- the watch ----

    // Stops any running watch, then watches `folder` (its subfolders too when asked), never
    // looking into `excludedOutputDir` (default: "quorvel_out" inside the folder). With
    // `processExisting` the images already there that are new or changed since they were last
    // fingerprinted are handed to the callback in one call before start returns; without it
    // they become the baseline and only later changes are handed over. Later hand-overs come from
    // the event loop, each call one list in discovery order. False, with nothing started, when the
    // folder cannot be opened.
    virtual bool start(const std::filesystem::path& folder, bool watchSubfolders,
                       const std::optional<std::filesystem::path>& excludedOutputDir, bool processExisting,
                       NewFilesCallback onNewFiles) = 0;
    // Ends the watch; a scan under way hands nothing over and records nothing for the files it
    // did not hand over. Harmless while stopped.
    virtual void stop() = 0;
    // The conversion of a handed-over file ended, successfully or not: its fingerprint is stored,
    // so it comes back only when it changes. A file whose conversion never ended (the studio quit
    // with it queued) is handed over again by the next watch of its folder.
    virtual void conversionEnded(const std::filesystem::path& file) = 0;

  signals:
    void changed();
    void problemFound(const qv::app::FolderWatchProblem& problem);
};

}  // namespace qv::app

Q_DECLARE_METATYPE(qv::app::FolderWatchProblem)
