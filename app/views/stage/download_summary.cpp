/*
 * Builds the one-line download summary by collecting its pieces in a list and joining them with a
 * spaced middle dot. The file piece and the byte piece are always present. The speed and the time
 * left are added only when given and past their thresholds. The settings card adds the percentage
 * and says "remaining" where the stage card says "left".
 */
#include "app/views/stage/download_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QStringList>

#include "app/views/byte_size_text.h"

namespace qv::app {
namespace {

// Below a kilobyte a second the figure says more about the start of the download than its pace.
constexpr double kSlowestShownSpeed = 1024;

// Far beyond any real download; keeps the conversion to whole seconds defined.
constexpr double kLongestShownWait = 1e15;

// The cap keeps the cast to an integer defined. The fraction is then truncated, so 3725.9 seconds
// becomes 3725 and reads "62m 5s " before the suffix.
QString timeLeft(double seconds, const QString& suffix) {
    const auto whole = static_cast<std::int64_t>(std::min(seconds, kLongestShownWait));
    if (whole < 60)
        return QStringLiteral("%1s ").arg(whole) + suffix;
    return QStringLiteral("%1m %2s ").arg(whole / 60).arg(whole % 60) + suffix;
}

}  // namespace

QString formattedProgressSummary(const ModelDownloadProgressDTO& progress,
                                 const std::optional<double>& bytesPerSecond,
                                 const std::optional<double>& secondsLeft, const QLocale& locale,
                                 DownloadSummaryWording wording) {
    const bool settingsCard = wording == DownloadSummaryWording::settingsCard;
    QStringList parts;
    parts << QStringLiteral("%1 (%2/%3)")
                 .arg(QString::fromStdString(progress.file))
                 .arg(progress.fileIndex)
                 .arg(std::max<std::int64_t>(progress.fileCount, 1));
    QString bytes = byteSizeText(progress.downloadedBytes, locale) + QStringLiteral(" / ") +
                    byteSizeText(progress.totalBytes, locale);
    if (settingsCard)
        bytes += QStringLiteral(" (") + locale.toString(progress.percent, 'f', 1) + QStringLiteral("%)");
    parts << bytes;
    // The speed shows only when it is strictly above 1024 bytes a second, and the cast drops its
    // fraction.
    if (bytesPerSecond && *bytesPerSecond > kSlowestShownSpeed)
        parts << byteSizeText(static_cast<std::int64_t>(*bytesPerSecond), locale) + QStringLiteral("/s");
    // NaN, infinity and anything under one second are skipped, so "0s left" never appears.
    if (secondsLeft && std::isfinite(*secondsLeft) && *secondsLeft >= 1)
        parts << timeLeft(*secondsLeft, settingsCard ? QStringLiteral("remaining") : QStringLiteral("left"));
    return parts.join(QStringLiteral(" \u00b7 "));
}

}  // namespace qv::app
