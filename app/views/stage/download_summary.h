#pragma once
// The one-line summary of a checkpoint download: the file and its place, the bytes so far of the
// total, the speed once it is measurable and the time left in minutes and seconds.

#include <optional>

#include <QLocale>
#include <QString>

#include "app/model/status_records.h"

namespace qv::app {

// Where the summary stands: the stage's first-run card, whose bar shows the share, or the
// settings' checkpoint card, which writes the share after the byte counts.
enum class DownloadSummaryWording { stageCard, settingsCard };

// "model.safetensors (2/5) · 1.2 GB / 3.56 GB · 24.5 MB/s · 62m 5s left" on the stage card,
// "model.safetensors (2/5) · 1.2 GB / 3.56 GB (33.7%) · 24.5 MB/s · 62m 5s remaining" on the
// settings card. The speed shows above 1024 bytes a second, the time left from one second on;
// minutes are never folded into hours.
QString formattedProgressSummary(const ModelDownloadProgressDTO& progress,
                                 const std::optional<double>& bytesPerSecond,
                                 const std::optional<double>& secondsLeft, const QLocale& locale = QLocale(),
                                 DownloadSummaryWording wording = DownloadSummaryWording::stageCard);

}  // namespace qv::app
