/*
 * Turns checkpoint records, measured RAM and free disk, download progress and engine state into
 * the Models pane's warnings, labels and status colour. Each function reads only its arguments and
 * the file's constants. The disk headroom constant is shared by the disk check and the disk
 * warning text, so the threshold and the stated figure always agree. The progress line is
 * formatted with QLocale::c() passed explicitly.
 */
#include "app/views/settings/models_pane_texts.h"

#include <QLocale>

#include "app/services/studio_engine_backend.h"
#include "app/views/accessibility_theme.h"
#include "app/views/stage/download_summary.h"
#include "base/strings/strings.h"

namespace qv::app::settings {
namespace {

// Room a download needs beyond the checkpoint's own size, in GB (the view model refuses below it).
constexpr double kDiskHeadroomGB = 1.0;
// The desktop's usual "system" blue and grey, which no palette role names.
const QColor kSystemBlue(0, 122, 255);
const QColor kSystemGrey(142, 142, 147);

long long wholeGB(std::int64_t gigabytes) {
    // A plain cast, so that the argument matches the %lld specifiers it is passed to in asprintf.
    return static_cast<long long>(gigabytes);
}

}  // namespace

bool hasRamWarning(const ModelInfoDTO& model, std::int64_t ramGB) {
    // A value of zero or below means memory is unknown and suppresses the warning. Example: 8 GB
    // against a minRamGb of 16 warns, while 16 against 16 does not.
    return ramGB > 0 && ramGB < model.minRamGb;
}

bool hasDiskWarning(const ModelInfoDTO& model, double freeDiskGb) {
    // Example: sizeGb 3.56 needs 4.56 GB free, so 4.0 GB free warns and 5.0 does not. A checkpoint
    // that is already downloaded never warns.
    return !model.downloaded && freeDiskGb > 0 && freeDiskGb < model.sizeGb + kDiskHeadroomGB;
}

bool isDownloadingCard(const ModelInfoDTO& model, bool isDownloadingModel,
                       const std::optional<ModelDownloadProgressDTO>& progress) {
    // The progress precision is compared with the model's precision lowercased, so a card whose
    // precision is "Q8" matches progress reported as "q8". Without a running download or without
    // progress, no card matches.
    return isDownloadingModel && progress && progress->precision == strings::toLower(model.precision);
}

QString checkpointDetailLine(const ModelInfoDTO& model, std::int64_t ramGB) {
    return QString::fromStdString(model.repo) +
           QString::asprintf(" \u00b7 %.2f GB \u00b7 Recommends %lld GB+ RAM (this computer: %lld GB)", model.sizeGb,
                             wholeGB(model.minRamGb), wholeGB(ramGB));
}

QString ramWarningText(std::int64_t ramGB) {
    return QString::asprintf(
        "May swap on %lld GB machines \u2014 Q8 Balanced is recommended for smooth performance.", wholeGB(ramGB));
}

QString diskWarningText(const ModelInfoDTO& model) {
    // Example: 3.56 plus 1.0, printed with %.1f, reads "~4.6 GB".
    return QString::asprintf("Requires ~%.1f GB free disk space before downloading.", model.sizeGb + kDiskHeadroomGB);
}

QString freeDiskText(double freeDiskGb) {
    return QString::asprintf("%.1f GB free", freeDiskGb);
}

QString downloadButtonTitle(const ModelInfoDTO& model) {
    return QString::asprintf("Download (%.2f GB)", model.sizeGb);
}

QString deleteConfirmationMessage(const ModelInfoDTO& model) {
    return QString::asprintf(
        "Removes cached HuggingFace weights (~%.2f GB) from disk. You can re-download anytime; Vurur Arizu "
        "continues working offline.",
        model.sizeGb);
}

QString checkpointProgressLine(const ModelDownloadProgressDTO& progress, const std::optional<double>& bytesPerSecond,
                               const std::optional<double>& secondsLeft) {
    return formattedProgressSummary(progress, bytesPerSecond, secondsLeft, QLocale::c(),
                                    DownloadSummaryWording::settingsCard);
}

QString runtimeLine(const std::optional<std::uint16_t>& port) {
    // Until the bridge reports a bound port, the preferred port is shown instead.
    return QStringLiteral("CPU (OpenBLAS) \u00b7 Port 127.0.0.1:") +
           QString::number(port.value_or(StudioEngineBackend::kPreferredBridgePort));
}

QColor runtimeDotColor(const EngineState& state) {
    // A ready engine splits three ways: if the active checkpoint is not downloaded it gets the
    // warning colour, if it is loaded it gets the success colour, and otherwise it gets blue.
    switch (state.kind) {
        case EngineState::Kind::ready:
            if (!state.activeModelDownloaded)
                return WCAGStatusColors::warningText();
            return state.modelLoaded ? WCAGStatusColors::successText() : kSystemBlue;
        case EngineState::Kind::starting: return WCAGStatusColors::warningText();
        case EngineState::Kind::error: return WCAGStatusColors::errorText();
        case EngineState::Kind::stopped: break;
    }
    // Reached for stopped and for any kind not listed in the switch.
    return kSystemGrey;
}

}  // namespace qv::app::settings
