#pragma once
// One checkpoint of the Models pane: its name with the Active and Downloaded badges, its size and
// memory recommendation against this computer, the RAM and disk warnings, and its controls:
// Cancel while it downloads (with the progress below), Switch with Reveal and Delete once cached,
// Download otherwise. Every action is one call on the view model, except Delete, which asks the
// pane to confirm first.

#include <cstdint>
#include <functional>
#include <optional>

#include <QWidget>

#include "app/model/status_records.h"

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace qv::app {
class BusySpinner;
class StudioViewModel;
}  // namespace qv::app

namespace qv::app::settings {

class SettingsCard;
class StatusBadge;

// What a card shows besides its own checkpoint.
struct CheckpointCardInputs {
    std::int64_t ramGB = 0;
    double freeDiskGb = 0;
    bool isDownloadingModel = false;
    bool isRunning = false;
    std::optional<ModelDownloadProgressDTO> progress;
    std::optional<double> downloadSpeed;
    std::optional<double> downloadETA;
};

class CheckpointCard : public QWidget {
    Q_OBJECT

  public:
    CheckpointCard(StudioViewModel& viewModel, std::function<void(const ModelInfoDTO&)> requestDelete,
                   QWidget* parent = nullptr);

    void showModel(const ModelInfoDTO& model, const CheckpointCardInputs& inputs);
    const ModelInfoDTO& model() const { return model_; }
    // The card's last control in the order Tab visits them.
    QWidget* lastControl() const;

  private:
    void buildProgressSection();
    void showControls(bool downloading, const CheckpointCardInputs& inputs);
    void showProgress(bool downloading, const CheckpointCardInputs& inputs);

    StudioViewModel& vm_;
    std::function<void(const ModelInfoDTO&)> requestDelete_;
    ModelInfoDTO model_;

    SettingsCard* card_;
    QLabel* title_;
    StatusBadge* activeBadge_;
    StatusBadge* cachedBadge_;
    StatusBadge* missingBadge_;
    QLabel* detail_;
    QLabel* ramWarning_;
    QLabel* diskWarning_;
    QPushButton* cancel_;
    QPushButton* switch_;
    QPushButton* download_;
    QWidget* cachedRow_;
    QPushButton* reveal_;
    QPushButton* delete_;
    QWidget* progressSection_;
    QProgressBar* bar_;
    QLabel* progressLine_;
    QWidget* waitingRow_;
    BusySpinner* spinner_;
    QLabel* waitingText_;
};

}  // namespace qv::app::settings
