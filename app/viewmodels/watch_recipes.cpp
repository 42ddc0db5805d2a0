// The watch recipe and the watched folder: the recipe stored on every change, the watch started,
// restarted when the folders it depends on change, and stopped; watched files handed to the queue;
// and the recipe's outputs and manifest written after each conversion of a watched file, off the
// GUI thread.

#include <QPointer>

#include "app/services/worker_call.h"
#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"
#include "app/viewmodels/watch_outputs.h"
#include "services/batch/batch_discovery.h"

namespace qv::app {
namespace fs = std::filesystem;
namespace {

// Appended to error messages where a folder could not be opened or read, both when a watch is
// started and when the watcher reports that it lost access.
constexpr const char* kAccessHint = "Check that the folder exists and is readable, then try again.";

// Wraps a folder or preset name in double quotes for messages: Scans becomes "Scans".
std::string inQuotes(const std::string& name) {
    return "\"" + name + "\"";
}

}  // namespace

// ---- the recipe ----

void StudioViewModel::setWatchRecipe(const WatchRecipe& recipe) {
    // The old recipe is copied before it is overwritten so that the comparison below can see which
    // fields changed.
    const WatchRecipe previous = s_.watchRecipe;
    s_.watchRecipe = recipe;
    // The recipe is stored and published before any restart, because restartWatcherIfActive reads
    // s_.watchRecipe and not this argument.
    saveWatchRecipe(recipe);
    publish(Part::settings);
    // Only the folders the watch looks at and leaves out make it start again.
    if (isWatchActive() && (previous.watchSubfolders != recipe.watchSubfolders ||
                            previous.outputDirectoryPath != recipe.outputDirectoryPath))
        restartWatcherIfActive();
}

// Works on a copy and goes through setWatchRecipe, so the toggle is saved and published like any
// other change; a format change alone never restarts the watch.
void StudioViewModel::toggleWatchOutputFormat(WatchOutputFormat format) {
    WatchRecipe recipe = s_.watchRecipe;
    if (recipe.outputFormats.contains(format)) {
        // The last format stays: a watch always writes something.
        if (recipe.outputFormats.size() < 2)
            return;
        recipe.outputFormats.erase(format);
    } else {
        recipe.outputFormats.insert(format);
    }
    setWatchRecipe(recipe);
}

void StudioViewModel::chooseWatchOutputDirectory() {
    // A cancelled panel changes nothing, not even an earlier config error.
    const std::optional<fs::path> chosen = in_->services.desktop->openFolderPanel("Choose Watch Output Directory");
    if (!chosen)
        return;
    // The comparison is made only against a folder the watcher reports; with none, any folder is
    // accepted here and startWatchingFolder checks the pair again.
    const std::optional<fs::path> watched = in_->services.folderWatcher->watchedURL();
    if (watched && isOutputDirSameAsWatched(*chosen, *watched)) {
        setWatchConfigError("Output directory cannot match the active watched folder " + inQuotes(folderName(*chosen)) +
                            ".");
        return;
    }
    // A valid choice clears any earlier config error before the recipe is stored.
    setWatchConfigError(std::nullopt);
    WatchRecipe recipe = s_.watchRecipe;
    recipe.outputDirectoryPath = chosen->string();
    setWatchRecipe(recipe);
}

void StudioViewModel::resetWatchOutputDirectory() {
    setWatchConfigError(std::nullopt);
    WatchRecipe recipe = s_.watchRecipe;
    // An empty path leaves outputDirectoryURL to work out its default from the watched folder.
    recipe.outputDirectoryPath.reset();
    setWatchRecipe(recipe);
}

void StudioViewModel::copyEquivalentWatchCLICommand() {
    // Built from the watched folder as the watcher reports it (none when nothing is watched), the
    // recipe and the current QA minimum and fallback settings.
    in_->services.desktop->copyPlainText(s_.watchRecipe.equivalentCLICommand(
        in_->services.folderWatcher->watchedURL(), s_.qaMinSSIM, s_.autoFallbackFacetor));
    showToast("Copied equivalent CLI batch command", ToastStyle::success);
}

bool StudioViewModel::isOutputDirSameAsWatched(const fs::path& output, const fs::path& watched) {
    // Both sides go through canonicalURL, so two spellings that it maps to one path count as the
    // same folder.
    return BatchRunner::canonicalURL(output) == BatchRunner::canonicalURL(watched);
}

// ---- the watch ----

bool StudioViewModel::isWatchActive() const {
    const FolderWatcher& watcher = *in_->services.folderWatcher;
    // Active needs both a remembered folder and a running watch; either one alone is not enough.
    return watcher.watchedURL().has_value() && watcher.isWatching();
}

FolderWatcher::NewFilesCallback StudioViewModel::watchCallback(const fs::path& watched) {
    // The QPointer lets files reported after the view model is destroyed be dropped instead of
    // reaching a dead object; the root is captured by value for each start.
    return [self = QPointer<StudioViewModel>(this), watched](const std::vector<fs::path>& files) {
        if (self)
            self->enqueueWatchedFiles(files, watched);
    };
}

void StudioViewModel::startWatchingFolder() {
    const std::optional<fs::path> folder = in_->services.desktop->openFolderPanel("Watch Folder for Images");
    if (!folder)
        return;
    // The output is worked out from the chosen folder, so a default output location follows
    // whichever folder is watched.
    const fs::path output = s_.watchRecipe.outputDirectoryURL(*folder);
    if (isOutputDirSameAsWatched(output, *folder)) {
        setWatchConfigError(
            "Watch Output Dir cannot be the same as the watched folder (that would re-ingest exported PNGs in a "
            "loop). Choose a subfolder or separate directory.");
        showToast("Choose a separate Watch Output Dir", ToastStyle::warning);
        return;
    }
    const std::string name = folderName(*folder);
    if (in_->services.folderWatcher->start(*folder, s_.watchRecipe.watchSubfolders, output, true,
                                           watchCallback(*folder))) {
        setWatchConfigError(std::nullopt);
        showToast("Watching " + name, ToastStyle::info);
    } else {
        setWatchConfigError("Could not open " + inQuotes(name) + " for watching. " + kAccessHint);
        showToast("Could not watch " + name, ToastStyle::warning);
    }
}

void StudioViewModel::restartWatcherIfActive() {
    if (!isWatchActive())
        return;
    // A restart keeps the current watched folder and passes the recipe's present subfolder setting
    // and output to start again.
    const fs::path watched = *in_->services.folderWatcher->watchedURL();
    const fs::path output = s_.watchRecipe.outputDirectoryURL(watched);
    if (isOutputDirSameAsWatched(output, watched)) {
        // Storing the default folder restarts the watch with it.
        WatchRecipe reverted = s_.watchRecipe;
        reverted.outputDirectoryPath.reset();
        // Clearing the path differs from the previous recipe, so setWatchRecipe calls back into
        // this method with the default output; the error is set afterwards so that the nested
        // restart's clearing does not wipe it.
        setWatchRecipe(reverted);
        setWatchConfigError("Output directory cannot be the same as the watched folder. Reverted to default subfolder.");
        return;
    }
    if (in_->services.folderWatcher->start(watched, s_.watchRecipe.watchSubfolders, output, false,
                                           watchCallback(watched)))
        setWatchConfigError(std::nullopt);
    else
        setWatchConfigError("Could not restart watcher for " + inQuotes(folderName(watched)) + ".");
}

void StudioViewModel::stopWatchingFolder() {
    // Runs whether or not a watch was active, so the toast shows even when nothing was being
    // watched.
    in_->services.folderWatcher->stop();
    setWatchConfigError(std::nullopt);
    showToast("Watch Folder stopped", ToastStyle::info);
}

void StudioViewModel::enqueueWatchedFiles(const std::vector<fs::path>& files, const fs::path& watchedRoot) {
    // Files enter the queue with the canonical root and the trace mode of the recipe as it stands
    // when they arrive, not as it was when the watch began.
    enqueueFiles(files, BatchRunner::canonicalURL(watchedRoot), s_.watchRecipe.traceMode, std::nullopt);
}

void StudioViewModel::handleWatchProblem(const FolderWatchProblem& problem) {
    if (problem.kind == FolderWatchProblem::Kind::entriesSkipped) {
        // Skipped entries only set the message: no toast, and the watch keeps running.
        setWatchConfigError(problem.message);
        return;
    }
    // The folder went away or can no longer be read: the watcher has stopped.
    setWatchConfigError(problem.message + " " + kAccessHint);
    showToast("Stopped watching " + folderName(problem.root), ToastStyle::warning);
}

void StudioViewModel::watchedConversionEnded(const SessionItem& session) {
    // Only sessions that came from the watch folder are reported, by their original source path.
    if (session.isFromWatchFolder)
        in_->services.folderWatcher->conversionEnded(session.originalSourceURL);
}

// ---- the outputs ----

void StudioViewModel::writeWatchRecipeOutputs(const SessionItem& session, const CandidateDTO& winner,
                                              const fs::path& watchedRoot) {
    if (!isKnownWatchPreset(s_.watchRecipe))
        setWatchConfigError("The watch recipe's preset " + inQuotes(*s_.watchRecipe.presetID) +
                            " is not one this build knows; outputs are written without it.");
    // The job copies all it needs from the session, the winner and the recipe, so the worker reads
    // no view-model state and a later recipe change does not alter a write under way.
    WatchOutputJob job{watchedRoot,
                       session.originalSourceURL,
                       session.title,
                       session.origWidth,
                       session.origHeight,
                       winner.svgText,
                       winner.name,
                       winner.metrics,
                       session.mode,
                       session.qaAutoFallbackUsed,
                       s_.watchRecipe,
                       s_.includeRegMarks};
    // Kept apart because the job is moved into the worker lambda.
    const fs::path source = session.originalSourceURL;
    auto written = callOnWorker(this, in_->watchOutputs, {},
                                [job = std::move(job)](std::stop_token) { writeWatchOutputs(job); });
    // A failed write sets a banner but still reports the conversion as ended; only a cancelled
    // write leaves the watcher without that report.
    whenSettled(std::move(written), this, [this, source](Outcome<void> outcome) {
        // Left unwritten at shut-down: the next watch of the folder hands the file over again.
        if (outcome.cancelled)
            return;
        if (!outcome.ok())
            setErrorBanner("Watch recipe export failed: " + outcome.error);
        // Written or not, the file is done with until it changes.
        in_->services.folderWatcher->conversionEnded(source);
    });
}

}  // namespace qv::app
