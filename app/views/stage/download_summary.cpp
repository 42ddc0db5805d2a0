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

QString timeLeft(double seconds) {
    const auto whole = static_cast<std::int64_t>(std::min(seconds, kLongestShownWait));
    if (whole < 60)
        return QStringLiteral("%1s left").arg(whole);
    return QStringLiteral("%1m %2s left").arg(whole / 60).arg(whole % 60);
}

}  // namespace

QString formattedProgressSummary(const ModelDownloadProgressDTO& progress,
                                 const std::optional<double>& bytesPerSecond,
                                 const std::optional<double>& secondsLeft, const QLocale& locale) {
    QStringList parts;
    parts << QStringLiteral("%1 (%2/%3)")
                 .arg(QString::fromStdString(progress.file))
                 .arg(progress.fileIndex)
                 .arg(std::max<std::int64_t>(progress.fileCount, 1));
    parts << byteSizeText(progress.downloadedBytes, locale) + QStringLiteral(" / ") +
                 byteSizeText(progress.totalBytes, locale);
    if (bytesPerSecond && *bytesPerSecond > kSlowestShownSpeed)
        parts << byteSizeText(static_cast<std::int64_t>(*bytesPerSecond), locale) + QStringLiteral("/s");
    if (secondsLeft && std::isfinite(*secondsLeft) && *secondsLeft >= 1)
        parts << timeLeft(*secondsLeft);
    return parts.join(QStringLiteral(" \u00b7 "));
}

}  // namespace qv::app
