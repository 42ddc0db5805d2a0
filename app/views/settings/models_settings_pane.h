#pragma once
// The Models tab: the two local checkpoints of the on-device model with their downloads,
// switches, reveals and deletions, and the local runtime with its status dot and restart. The
// pane keeps one thing of its own, the checkpoint whose deletion awaits confirmation; it follows
// the view model and the engine backend for everything else.

#include <optional>
#include <vector>

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "app/model/status_records.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv::app {
class StudioViewModel;
}

namespace qv::app::settings {

class CheckpointCard;
class SettingsCard;
class StatusDot;

class ModelsSettingsPane : public QWidget {
    Q_OBJECT

  public:
    explicit ModelsSettingsPane(StudioViewModel& viewModel, QWidget* parent = nullptr);

    // The checkpoint whose deletion the open confirmation asks about.
    const std::optional<ModelInfoDTO>& precisionPendingDelete() const { return precisionPendingDelete_; }
    QMessageBox* deleteConfirmation() const { return confirmation_; }

  private:
    QWidget* buildHeader();
    QWidget* buildErrorBanner();
    QWidget* buildLoadingCard();
    QWidget* buildRuntimeCard();
    void refresh();
    void showCards();
    void confirmDelete(const ModelInfoDTO& model);

    StudioViewModel& vm_;
    std::optional<ModelInfoDTO> precisionPendingDelete_;
    QPointer<QMessageBox> confirmation_;

    QLabel* freeDisk_;
    QWidget* errorBanner_;
    QLabel* errorText_;
    QWidget* loadingCard_;
    QVBoxLayout* cardColumn_;
    std::vector<CheckpointCard*> cards_;
    StatusDot* runtimeDot_;
    QLabel* runtimeLine_;
    QPushButton* restart_;
};

}  // namespace qv::app::settings
