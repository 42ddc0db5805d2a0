#pragma once
// What the Models pane derives from the view model's state: each checkpoint card's warnings and
// texts, the download's progress line and the runtime's status colour. Numbers are written in
// the C locale, as the model registry and the command line write them.

#include <cstdint>
#include <optional>

#include <QColor>
#include <QString>

#include "app/model/status_records.h"
#include "app/services/engine_state.h"

namespace qv::app::settings {

// The machine has less memory than the checkpoint recommends (0: memory unknown, no warning).
bool hasRamWarning(const ModelInfoDTO& model, std::int64_t ramGB);
// A checkpoint not yet cached needs its size and 1 GB more than the free space measured (0: not
// measured, no warning).
bool hasDiskWarning(const ModelInfoDTO& model, double freeDiskGb);
// The card the running download belongs to.
bool isDownloadingCard(const ModelInfoDTO& model, bool isDownloadingModel,
                       const std::optional<ModelDownloadProgressDTO>& progress);

// "<repo> · 3.56 GB · Recommends 16 GB+ RAM (this computer: 16 GB)".
QString checkpointDetailLine(const ModelInfoDTO& model, std::int64_t ramGB);
QString ramWarningText(std::int64_t ramGB);
// "Requires ~4.6 GB free disk space before downloading."
QString diskWarningText(const ModelInfoDTO& model);
QString freeDiskText(double freeDiskGb);
QString downloadButtonTitle(const ModelInfoDTO& model);
QString deleteConfirmationMessage(const ModelInfoDTO& model);

// "model.safetensors (2/5) · 1.2 GB / 3.56 GB (33.7%) · 24.5 MB/s · 62m 5s remaining".
QString checkpointProgressLine(const ModelDownloadProgressDTO& progress, const std::optional<double>& bytesPerSecond,
                               const std::optional<double>& secondsLeft);

// "CPU (OpenBLAS) · Port 127.0.0.1:47821", the preferred port until the bridge is bound.
QString runtimeLine(const std::optional<std::uint16_t>& port);
QColor runtimeDotColor(const EngineState& state);

}  // namespace qv::app::settings
