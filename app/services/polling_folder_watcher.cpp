/*
 * Watches one folder by polling. start() lists the root once on the calling thread and sorts each
 * new or changed file into "handed over" or "baseline", then starts a scan thread. That thread
 * re-lists the root when the poll interval has passed or the directory wakeup flag is set, waits
 * for changed files to settle, and posts the ready ones through postTo to deliver(), which calls
 * the callback. Handed-over fingerprints stay in handed_ under lock_ until conversionEnded moves
 * them into persisted_ and saves the state file. Every start and stop bumps generation_, so posts
 * that arrive after their watch has ended do nothing.
 */
#include "app/services/polling_folder_watcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include <QUtf8StringView>

#include "app/services/worker_call.h"
#include "base/encoding/sha256.h"
#include "services/batch/batch_discovery.h"
#include "services/batch/file_settling.h"
#include "services/batch/watch_wakeups.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

// Enough of the digest to tell changed content from a touched file.
constexpr std::size_t kDigestPrefixLength = 16;
// Two times closer than this are the same modification.
constexpr double kSameTimeSeconds = 0.001;

// A file whose fingerprint cannot be read gets all zeros, so it fails the size check in scanOnce.
struct FileMeta {
    std::int64_t size = 0;
    double mtimeEpoch = 0;
};

FileMeta readFileMeta(const fs::path& file) {
    const std::optional<BatchRunner::FileFingerprint> found = BatchRunner::fingerprint(file);
    if (!found)
        return {};
    // The nanosecond count becomes seconds: for example, 1500000000 ns gives 1.5.
    return {static_cast<std::int64_t>(found->size), static_cast<double>(found->modifiedNs) / 1e9};
}

std::string digestPrefix(const fs::path& file) {
    try {
        // A file that cannot be hashed gives an empty prefix, which hasSameContent never counts as
        // a match, so such a file is never taken as unchanged content.
        return Sha256::fileHex(file).substr(0, kDigestPrefixLength);
    } catch (const std::exception&) {
        return {};
    }
}

// A path that is not in known always counts as changed. Times within 1 ms are treated as equal: a
// stored 10.0000 and a current 10.0004 give "unchanged" if the sizes match.
bool isUnchanged(const RootFingerprints& known, const std::string& relativePath, const FileMeta& meta) {
    const auto entry = known.find(relativePath);
    return entry != known.end() && entry->second.fileSize == meta.size &&
           std::abs(entry->second.mtimeEpoch - meta.mtimeEpoch) < kSameTimeSeconds;
}

// The modification time is ignored here, so a file whose bytes are the same but whose time has
// moved counts as the same content.
bool hasSameContent(const RootFingerprints& known, const WatchFileFingerprint& current) {
    const auto entry = known.find(current.relativePath);
    return !current.sha256Prefix.empty() && entry != known.end() && entry->second.fileSize == current.fileSize &&
           entry->second.sha256Prefix == current.sha256Prefix;
}

WatchFileFingerprint fingerprintOf(const fs::path& file, const std::string& relativePath, const FileMeta& meta) {
    return {relativePath, meta.size, meta.mtimeEpoch, digestPrefix(file)};
}

// Whether the folder can still be listed: what a watch needs of its root.
bool isReadableFolder(const fs::path& folder) {
    // O_DIRECTORY makes the open fail for a path that is not a directory as well as for one that
    // cannot be read. The descriptor is only a probe.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

// Symbolic links below the root that lead back into themselves. Discovery leaves them out
// already; this only counts them, once a watch, for the report.
std::int64_t countLinkLoops(const fs::path& root, bool recursive) {
    std::int64_t loops = 0;
    std::error_code error;
    // Any iteration error ends the count quietly and returns the loops found so far.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        // Called for each entry before the increment, this keeps a non-recursive watch to the
        // root's own entries.
        if (!recursive)
            it.disable_recursion_pending();
        std::error_code statusError;
        if (it->is_symlink(statusError)) {
            (void)fs::status(it->path(), statusError);
            if (statusError == std::errc::too_many_symbolic_link_levels)
                ++loops;
        }
    }
    return loops;
}

}  // namespace

PollingFolderWatcher::PollingFolderWatcher(fs::path stateFileURL, QObject* parent)
    : PollingFolderWatcher(std::move(stateFileURL), Timing{}, parent) {}

PollingFolderWatcher::PollingFolderWatcher(fs::path stateFileURL, Timing timing, QObject* parent)
    : FolderWatcher(parent),
      stateFileURL_(std::move(stateFileURL)),
      timing_(timing),
      persisted_(WatchStateFile::load(stateFileURL_)) {}

PollingFolderWatcher::~PollingFolderWatcher() {
    // The scan thread uses this object, so it is joined here, before any member is destroyed.
    stop();
}

void PollingFolderWatcher::setAutoExportToSubfolder(bool on) {
    if (on == autoExport_)
        return;
    // changed is emitted only when the value actually flips.
    autoExport_ = on;
    emit changed();
}

// ---- what is known ----

RootFingerprints PollingFolderWatcher::knownLocked(const std::string& rootKey) const {
    RootFingerprints known;
    if (const auto stored = persisted_.find(rootKey); stored != persisted_.end())
        known = stored->second;
    // For the same relative path, the in-flight fingerprint replaces the stored one. This keeps a
    // file that is being converted from being offered again.
    for (const auto& [path, handed] : handed_)
        if (handed.rootKey == rootKey)
            known[handed.fingerprint.relativePath] = handed.fingerprint;
    return known;
}

// Every caller holds lock_, because persisted_ is shared with the scan thread.
void PollingFolderWatcher::saveLocked() {
    // A state that cannot be written stays in memory; the next save tries again.
    (void)WatchStateFile::save(persisted_, stateFileURL_);
}

PollingFolderWatcher::Listing PollingFolderWatcher::list(const Scope& scope) const {
    Listing listing;
    for (BatchDiscoveredFile& file : BatchRunner::discoverFiles({scope.root}, scope.watchSubfolders, scope.skippedFolder)) {
        // The state file and the studio's titles are UTF-8: such a name is reported, not watched.
        if (!QUtf8StringView(file.relativePath).isValidUtf8() ||
            !QUtf8StringView(file.inputURL.native()).isValidUtf8()) {
            ++listing.namesNotUTF8;
            continue;
        }
        listing.files.push_back({std::move(file.inputURL), std::move(file.relativePath)});
    }
    return listing;
}

// ---- the watch ----

bool PollingFolderWatcher::start(const fs::path& folder, bool watchSubfolders,
                                 const std::optional<fs::path>& excludedOutputDir, bool processExisting,
                                 NewFilesCallback onNewFiles) {
    // Ends any earlier watch first, joining its thread and bumping the generation.
    stop();
    const fs::path root = BatchRunner::canonicalURL(folder);
    if (!isReadableFolder(root))
        return false;

    // By default the skipped folder is "quorvel_out" under the root. The pre-increment gives this
    // watch a generation that none of the earlier posts carry.
    Scope scope{root, root.string(),
                excludedOutputDir ? BatchRunner::canonicalURL(*excludedOutputDir) : root / "quorvel_out",
                watchSubfolders, ++generation_};
    watchedURL_ = root;
    onNewFiles_ = std::move(onNewFiles);
    processedCount_ = 0;
    // The processed count and the once-per-watch skip report start again for each watch.
    reportedSkips_ = false;

    // The first pass: no settling wait, so files already present are handed over (or become the
    // baseline) before start returns.
    const Listing listing = list(scope);
    std::vector<fs::path> initial;
    {
        std::lock_guard lock(lock_);
        const RootFingerprints known = knownLocked(scope.rootKey);
        RootFingerprints& stored = persisted_[scope.rootKey];
        for (const Found& found : listing.files) {
            const FileMeta meta = readFileMeta(found.file);
            if (isUnchanged(known, found.relativePath, meta))
                continue;
            WatchFileFingerprint fingerprint = fingerprintOf(found.file, found.relativePath, meta);
            // For example, with processExisting false every new or changed file becomes baseline,
            // and nothing is delivered at start.
            if (processExisting && !hasSameContent(known, fingerprint)) {
                handed_[found.file.string()] = {scope.rootKey, std::move(fingerprint)};
                initial.push_back(found.file);
            } else {
                // A stale in-flight entry would otherwise override this baseline in knownLocked.
                handed_.erase(found.file.string());
                stored[found.relativePath] = std::move(fingerprint);
            }
        }
        saveLocked();
    }
    emit changed();
    // The link walk is done outside lock_. Its result is reported only by this first pass.
    const std::int64_t loops = countLinkLoops(root, watchSubfolders);
    if (listing.namesNotUTF8 > 0 || loops > 0)
        entriesSkipped(scope.generation, listing.namesNotUTF8, loops);
    if (!initial.empty())
        deliver(scope.generation, std::move(initial));

    if (watchedURL_ == root) {  // the callback may have stopped or moved the watch
        // Created before the thread starts, because scanLoop reads wakeups_ without checking it
        // for null.
        wakeups_ = std::make_unique<DirectoryWakeupGroup>(std::vector<fs::path>{root});
        scanThread_ = std::jthread([this, scope](std::stop_token stop) { scanLoop(scope, stop); });
    }
    return true;
}

void PollingFolderWatcher::stop() {
    // Bumped before the join, so hand-overs the thread has already posted are dropped when they
    // arrive.
    ++generation_;
    if (scanThread_.joinable()) {
        scanThread_.request_stop();
        scanThread_.join();
    }
    // Reset only after the join, since the scan thread dereferences it.
    wakeups_.reset();
    const bool wasWatching = watchedURL_.has_value();
    watchedURL_.reset();
    onNewFiles_ = nullptr;
    if (wasWatching)
        emit changed();
}

// Looks up the path as given, then its canonical form. A file that was never handed over is
// ignored. A handed-over file becomes stored, so later scans skip it until its size or time
// changes.
void PollingFolderWatcher::conversionEnded(const fs::path& file) {
    std::lock_guard lock(lock_);
    auto handed = handed_.find(file.string());
    if (handed == handed_.end())
        handed = handed_.find(BatchRunner::canonicalURL(file).string());
    if (handed == handed_.end())
        return;
    persisted_[handed->second.rootKey][handed->second.fingerprint.relativePath] = handed->second.fingerprint;
    handed_.erase(handed);
    saveLocked();
}

// ---- later scans, on the scan thread ----

void PollingFolderWatcher::scanLoop(Scope scope, std::stop_token stop) {
    auto sincePoll = std::chrono::milliseconds::zero();
    while (!stop.stop_requested()) {
        // A false result from sleepFor ends the thread.
        if (!BatchRunner::sleepFor(static_cast<std::uint64_t>(timing_.wakeupCheck.count()), stop))
            return;
        sincePoll += timing_.wakeupCheck;
        // With the default timing, the thread checks every 100 ms and scans on the tenth check
        // (1000 ms has built up), or sooner once the wakeup flag has been set.
        if (sincePoll < timing_.pollInterval && !wakeups_->consumeDirtyFlag())
            continue;
        sincePoll = std::chrono::milliseconds::zero();
        if (!scanOnce(scope, stop)) {
            // The loss is reported on the GUI thread, and this thread ends. folderLost's stop then
            // only joins a thread that has already returned.
            postTo(this, [this, generation = scope.generation] { folderLost(generation); });
            return;
        }
    }
}

bool PollingFolderWatcher::scanOnce(const Scope& scope, std::stop_token stop) {
    if (!isReadableFolder(scope.root))
        return false;
    const Listing listing = list(scope);
    // This is posted on every scan, but entriesSkipped shows it only once per watch.
    if (listing.namesNotUTF8 > 0)
        postTo(this, [this, generation = scope.generation, count = listing.namesNotUTF8] {
            entriesSkipped(generation, count, 0);
        });

    std::vector<Found> candidates;
    {
        std::lock_guard lock(lock_);
        // Only the size and time comparison happens under the lock. Settling waits are done
        // without it, so conversionEnded is not blocked.
        const RootFingerprints known = knownLocked(scope.rootKey);
        for (const Found& found : listing.files)
            if (!isUnchanged(known, found.relativePath, readFileMeta(found.file)))
                candidates.push_back(found);
    }

    std::vector<Handed> ready;
    std::vector<fs::path> readyFiles;
    bool refreshed = false;
    for (const Found& found : candidates) {
        if (stop.stop_requested())
            break;
        // A file still growing when the wait gives up is left for a later scan.
        if (!BatchRunner::waitForFileStability(found.file, timing_.settleDelayMs, stop))
            continue;
        const FileMeta meta = readFileMeta(found.file);
        // Empty files, and files that can no longer be read (size 0), are not recorded, so a later
        // scan looks at them again.
        if (meta.size < 1)
            continue;
        WatchFileFingerprint fingerprint = fingerprintOf(found.file, found.relativePath, meta);
        std::lock_guard lock(lock_);
        // The known state is read again per file, since conversionEnded may have changed it during
        // the settling wait.
        if (hasSameContent(knownLocked(scope.rootKey), fingerprint)) {
            // Touched, not changed: only the time is refreshed.
            persisted_[scope.rootKey][found.relativePath] = std::move(fingerprint);
            handed_.erase(found.file.string());
            refreshed = true;
            continue;
        }
        ready.push_back({scope.rootKey, std::move(fingerprint)});
        readyFiles.push_back(found.file);
    }

    // The generation check stops a watch that was restarted during this scan from receiving this
    // scan's files.
    std::lock_guard lock(lock_);
    if (refreshed)
        saveLocked();
    // A scan cut short by a stop hands nothing over and records nothing for what it did not.
    if (stop.stop_requested() || generation_ != scope.generation || readyFiles.empty())
        return true;
    // Known from now on, so the next scan does not offer them again while they travel.
    for (std::size_t i = 0; i < ready.size(); ++i) handed_[readyFiles[i].string()] = std::move(ready[i]);
    // The hand-over itself, and the callback, run on the GUI thread.
    postTo(this, [this, generation = scope.generation, files = std::move(readyFiles)]() mutable {
        deliver(generation, std::move(files));
    });
    return true;
}

// ---- back on the GUI thread ----

void PollingFolderWatcher::deliver(std::uint64_t generation, std::vector<fs::path> files) {
    // Both tests are needed: stop clears the callback, and a restart changes the generation.
    if (generation != generation_ || !onNewFiles_) {
        // The watch ended on the way: these files were never handed over.
        std::lock_guard lock(lock_);
        for (const fs::path& file : files) handed_.erase(file.string());
        return;
    }
    // The count grows by the number of files handed to the callback, not by the number of
    // conversions.
    processedCount_ += static_cast<std::int64_t>(files.size());
    emit changed();
    // The callback is copied because it may call stop, which clears onNewFiles_ while the callback
    // is still running.
    const NewFilesCallback callback = onNewFiles_;
    callback(files);
}

void PollingFolderWatcher::folderLost(std::uint64_t generation) {
    if (generation != generation_ || !watchedURL_)
        return;
    // The root is copied first, because stop resets watchedURL_.
    const fs::path root = *watchedURL_;
    stop();
    emit problemFound({FolderWatchProblem::Kind::folderUnavailable, root,
                       "The watched folder \"" + root.filename().string() + "\" can no longer be read."});
}

void PollingFolderWatcher::entriesSkipped(std::uint64_t generation, std::int64_t namesNotUTF8, std::int64_t linkLoops) {
    // reportedSkips_ is reset only by start, so each watch reports skipped entries at most once.
    if (generation != generation_ || !watchedURL_ || reportedSkips_)
        return;
    reportedSkips_ = true;
    std::string what;
    if (namesNotUTF8 > 0)
        what = std::to_string(namesNotUTF8) + " file name(s) that are not UTF-8";
    if (linkLoops > 0)
        what += (what.empty() ? "" : " and ") + std::to_string(linkLoops) + " symbolic-link loop(s)";
    emit problemFound({FolderWatchProblem::Kind::entriesSkipped, *watchedURL_,
                       "Skipped in \"" + watchedURL_->filename().string() + "\": " + what + "."});
}

}  // namespace qv::app
