// The model status, checkpoint downloads and deletions, the precision switch, the design-tool
// loopback, the bridge check and the installers of the settings window. Each download has a run
// token, so a cancelled one's late events never touch the download that replaced it.

#include <QString>

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"
#include "base/strings/strings.h"

namespace qv::app {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFigmaLoopbackKey = "quorvel.bridge.allowFigmaLoopback";
constexpr const char* kFetchingManifest = "Fetching manifest\u2026";
// A download needs room for its files and this much besides, in GB.
constexpr double kDiskHeadroomGB = 1;
// The speed of the first half second says little about the rest.
constexpr std::chrono::milliseconds kFirstSpeedAfter(500);
// Below this speed (bytes per second) a time left would be a guess.
constexpr double kSlowestSpeedForETA = 1024;

bool folderExists(const fs::path& folder) {
    std::error_code error;
    // A folder whose status cannot be read counts as absent.
    return fs::is_directory(folder, error);
}

}  // namespace

// ---- status ----

void StudioViewModel::refreshModelsStatus() {
    whenSettled(in_->services.engine->modelsStatus(), this, [this](Outcome<ModelsStatusDTO> status) {
        // A failed query keeps the last known status.
        if (!status.ok())
            return;
        s_.modelsStatus = std::move(*status.value);
        // The value the bridge runs with; stored only when the user toggles it.
        s_.figmaLoopbackEnabled = in_->services.engine->bridgeStatus().allowFigmaLoopback;
        publish(Part::models);
        publish(Part::settings);
    });
}

void StudioViewModel::refreshCLIStatus() {
    s_.installedCLIPath = in_->services.installedCLILink();
    publish(Part::settings);
}

// ---- downloads ----

void StudioViewModel::startModelDownload(const std::string& requested) {
    // The lowercased precision is used for matching models, routing events and the progress
    // record.
    const std::string precision = strings::toLower(requested);
    // A start while a download runs is ignored and leaves its error as it is.
    if (s_.isDownloadingModel)
        return;
    s_.modelDownloadError.reset();
    publish(Part::models);
    // The disk check needs a known status and a model of this precision, and only the first such
    // model is checked; without either, the download starts unchecked.
    if (s_.modelsStatus)
        for (const ModelInfoDTO& model : s_.modelsStatus->models) {
            if (strings::toLower(model.precision) != precision)
                continue;
            const double free = s_.modelsStatus->freeDiskGb;
            // For example, a 3.2 GB model needs 4.2 GB, so 4.0 GB free refuses the download.
            const double need = model.sizeGb + kDiskHeadroomGB;
            // A free size of 0 or less was not measured.
            if (free > 0 && free < need) {
                const std::string label = strings::toUpper(precision);
                s_.modelDownloadError =
                    QString::asprintf("Not enough free disk space (%.1f GB available; %s needs ~%.1f GB).", free,
                                      label.c_str(), need)
                        .toStdString();
                publish(Part::models);
                showToast("Insufficient disk space for " + label + " weights", ToastStyle::warning);
                return;
            }
            break;
        }

    // Each start takes a fresh token. Events and the settled future compare it with downloadRun,
    // which cancel and completion reset, so a replaced or cancelled run's late calls do nothing.
    const std::uint64_t run = in_->nextRunToken++;
    in_->downloadRun = run;
    // A stop_source cannot be un-stopped, so each run gets a new one.
    in_->modelDownloadStop = std::stop_source();
    in_->downloadStartedAt = in_->services.clock->now();
    s_.isDownloadingModel = true;
    s_.downloadSpeedBytesPerSec.reset();
    s_.downloadETASeconds.reset();
    // Placeholder progress with zero counts; stage messages replace its text until real file
    // counts arrive.
    s_.activeDownloadProgress = ModelDownloadProgressDTO{precision, kFetchingManifest, 0, 0, 0, 0, 0};
    publish(Part::models);

    QPointer<StudioViewModel> self(this);
    auto download = in_->services.engine->downloadModelStream(
        precision,
        [self, run, precision](const ModelDownloadStreamEvent& event) {
            // Events can arrive after the view model is gone; the QPointer drops them.
            if (self)
                self->handleDownloadEvent(run, precision, event);
        },
        in_->modelDownloadStop.get_token());
    whenSettled(std::move(download), this, [this, run](Outcome<void> ended) {
        // A complete or error event has already cleared downloadRun, so this only settles runs
        // that ended without one.
        if (in_->downloadRun != run)
            return;
        // The stream ended without a complete or error event, or failed.
        if (!ended.ok() && !ended.cancelled) {
            s_.modelDownloadError = ended.error;
            publish(Part::models);
        }
        clearDownloadState();
    });
}

void StudioViewModel::handleDownloadEvent(std::uint64_t run, const std::string& precision,
                                          const ModelDownloadStreamEvent& event) {
    // Also drops events that arrive after a stop request but before the stream ends.
    if (in_->downloadRun != run || in_->modelDownloadStop.stop_requested())
        return;
    if (const auto* stage = std::get_if<ModelDownloadStage>(&event)) {
        // Once real file counts have come, the stages no longer show.
        if (s_.activeDownloadProgress && s_.activeDownloadProgress->fileCount == 0) {
            s_.activeDownloadProgress =
                ModelDownloadProgressDTO{s_.activeDownloadProgress->precision, stage->message, 0, 0, 0, 0, 0};
            publish(Part::models);
        }
    } else if (const auto* progress = std::get_if<ModelDownloadProgress>(&event)) {
        const ModelDownloadProgressDTO& report = progress->progress;
        s_.activeDownloadProgress = report;
        if (report.downloadedBytes >= 1 && in_->downloadStartedAt) {
            const auto elapsed = in_->services.clock->now() - *in_->downloadStartedAt;
            // Until half a second has passed, speed and time left stay as they were, which is
            // unset on a new run.
            if (elapsed >= kFirstSpeedAfter) {
                // The average since the start, not a moving window.
                const double seconds = std::chrono::duration<double>(elapsed).count();
                // For example, 50 MB after 2 s is 25 MB/s, and 450 MB left gives 18 s.
                const double speed = static_cast<double>(report.downloadedBytes) / seconds;
                const std::int64_t left = report.totalBytes - report.downloadedBytes;
                s_.downloadSpeedBytesPerSec = speed;
                // Time left needs bytes remaining and a speed above 1 KiB/s; otherwise it is
                // cleared while the speed still shows.
                s_.downloadETASeconds = left > 0 && speed > kSlowestSpeedForETA
                                            ? std::optional<double>(static_cast<double>(left) / speed)
                                            : std::nullopt;
            }
        }
        publish(Part::models);
    } else if (const auto* complete = std::get_if<ModelDownloadComplete>(&event)) {
        s_.modelsStatus = complete->status;
        // The new status is stored and the engine resynced before the download state is dropped.
        in_->services.engine->syncRuntimeState();
        clearDownloadState();
        s_.modelDownloadError.reset();
        publish(Part::models);
        showToast(strings::toUpper(precision) + " model ready", ToastStyle::success);
    } else if (const auto* failure = std::get_if<ModelDownloadError>(&event)) {
        clearDownloadState();
        s_.modelDownloadError = failure->message;
        publish(Part::models);
    }
}

// The download error is not touched here, so a failure stays visible after the state is cleared.
void StudioViewModel::clearDownloadState() {
    in_->downloadRun.reset();
    in_->downloadStartedAt.reset();
    s_.isDownloadingModel = false;
    s_.activeDownloadProgress.reset();
    s_.downloadSpeedBytesPerSec.reset();
    s_.downloadETASeconds.reset();
    publish(Part::models);
}

void StudioViewModel::cancelModelDownload() {
    // Stopping lets the engine end the stream; clearing downloadRun at once makes late events and
    // the settled future do nothing.
    in_->modelDownloadStop.request_stop();
    clearDownloadState();
}

// ---- cached weights and the active precision ----

void StudioViewModel::deleteModelWeights(const std::string& precision) {
    // Deletion is refused while a trace or a download is running.
    if (s_.isRunning || s_.isDownloadingModel) {
        showToast("Wait for active tasks to finish before deleting model weights.", ToastStyle::warning);
        return;
    }
    setModelDownloadError(std::nullopt);
    // Deletion errors appear with the model download error; precision-switch errors go to the
    // banner.
    takeModelsStatus(in_->services.engine->deleteModelWeights(precision),
                     "Deleted " + strings::toUpper(precision) + " model weights", ToastStyle::info,
                     [this](const std::string& error) { setModelDownloadError(error); });
}

void StudioViewModel::revealModelCache(const std::string& precision) {
    // The nearest existing folder is revealed: the cache folder, else its parent, else a toast is
    // shown.
    const fs::path folder = in_->services.engine->cacheDirectoryURL(precision);
    if (folderExists(folder))
        in_->services.desktop->revealInFileManager(folder);
    else if (folderExists(folder.parent_path()))
        in_->services.desktop->revealInFileManager(folder.parent_path());
    else
        showToast("Model cache directory does not exist yet.", ToastStyle::info);
}

void StudioViewModel::switchModelPrecision(const std::string& precision) {
    if (s_.isRunning) {
        showToast("Wait for active trace to finish before switching precision.", ToastStyle::warning);
        return;
    }
    takeModelsStatus(in_->services.engine->switchModelPrecision(precision),
                     "Switched CPU engine to " + strings::toUpper(precision), ToastStyle::success,
                     [this](const std::string& error) { setErrorBanner(error); });
}

void StudioViewModel::takeModelsStatus(QFuture<ModelsStatusDTO> status, const std::string& toast, ToastStyle style,
                                       std::function<void(const std::string& error)> fail) {
    // The shared tail of deletion and switching: success replaces the status and shows the toast,
    // and failure calls `fail` with no toast.
    whenSettled(std::move(status), this,
                [this, toast, style, fail = std::move(fail)](Outcome<ModelsStatusDTO> answer) {
                    if (!answer.ok()) {
                        fail(answer.error);
                        return;
                    }
                    s_.modelsStatus = std::move(*answer.value);
                    publish(Part::models);
                    showToast(toast, style);
                });
}

// ---- the bridge ----

bool StudioViewModel::loadFigmaLoopbackEnabled() const {
    // Off until the user turns it on: requests without the token reach nothing by default.
    const QVariant stored = in_->services.settings->value(QString::fromLatin1(kFigmaLoopbackKey));
    // A value never stored is not valid and reads as off.
    return stored.isValid() && stored.toBool();
}

void StudioViewModel::toggleFigmaLoopback(bool allow) {
    QSettings& settings = *in_->services.settings;
    // The request is shown and stored first. The flag and the setting are then overwritten with
    // what the engine reports in force, so a refused change reverts in both.
    s_.figmaLoopbackEnabled = allow;
    settings.setValue(QString::fromLatin1(kFigmaLoopbackKey), allow);
    publish(Part::settings);
    const bool inForce = in_->services.engine->setFigmaLoopback(allow);
    s_.figmaLoopbackEnabled = inForce;
    settings.setValue(QString::fromLatin1(kFigmaLoopbackKey), inForce);
    publish(Part::settings);
}

void StudioViewModel::testLocalBridge() {
    if (s_.isTestingBridge)
        return;
    // Without a port the engine's bridge is not up, and no request is made.
    const std::optional<std::uint16_t> port = in_->services.engine->bridgePort();
    if (!port) {
        showToast("Local bridge offline \u2014 waiting for native engine", ToastStyle::warning);
        return;
    }
    s_.isTestingBridge = true;
    publish(Part::busy);
    // The port captured at the start is the one named in the toast; a successful answer also
    // refreshes the loopback flag.
    whenSettled(in_->services.engine->testLiveBridgeHTTP(), this, [this, port = *port](Outcome<BridgeStatusDTO> status) {
        if (status.ok()) {
            s_.figmaLoopbackEnabled = status.value->allowFigmaLoopback;
            publish(Part::settings);
            showToast("Local bridge online \u00b7 127.0.0.1:" + std::to_string(port) + " (" +
                          strings::toUpper(status.value->precision) + ")",
                      ToastStyle::success);
        } else {
            showToast("Bridge check failed: " + status.error, ToastStyle::warning);
        }
        // The flag is cleared whether the check passed or failed.
        s_.isTestingBridge = false;
        publish(Part::busy);
    });
}

// ---- installers ----

void StudioViewModel::installQuickActionFromSettings() {
    if (s_.isInstallingQuickAction)
        return;
    // The install runs synchronously, so this busy flag is set and cleared within the call.
    s_.isInstallingQuickAction = true;
    publish(Part::busy);
    FileManagerAction& action = *in_->services.fileManagerAction;
    const ActionInstallResult installed = action.installFileManagerAction();
    // The installed state is read back from the action rather than taken from the result.
    s_.quickActionInstalled = action.isFileManagerActionInstalled();
    publish(Part::settings);
    if (installed.ok())
        showToast("File manager action installed in " + installed.location->parent_path().string(),
                  ToastStyle::success);
    else
        showToast("Could not install the file manager action: " + installed.errorMessage, ToastStyle::warning);
    s_.isInstallingQuickAction = false;
    publish(Part::busy);
}

void StudioViewModel::installCLIToolFromSettings() {
    CommandLineLinkInstall installed;
    try {
        // An exception from the install becomes a warning toast and leaves the settings as they
        // were.
        installed = in_->services.installCLILink();
    } catch (const std::exception& error) {
        showToast(std::string("CLI install failed: ") + error.what(), ToastStyle::warning);
        return;
    }
    // The link the query now finds is preferred, with the path just installed as the fallback.
    s_.installedCLIPath = in_->services.installedCLILink().value_or(installed.symlinkPath);
    publish(Part::settings);
    // When the link's folder is not on PATH, the toast names the folder to add.
    if (installed.inPATH)
        showToast("Installed CLI at " + installed.symlinkPath, ToastStyle::success);
    else
        showToast("Installed CLI at " + installed.symlinkPath + " (add " +
                      fs::path(installed.symlinkPath).parent_path().string() + " to PATH)",
                  ToastStyle::info);
}

}  // namespace qv::app
