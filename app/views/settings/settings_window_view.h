#pragma once
// The studio's settings window: one top-level window of fixed size holding the Models, Batch & QA
// and Integrations panes in a tab widget that follows the view model's settings tab, each pane in
// a scroll area; the view model's toasts in a pill at the bottom edge that clicks pass through;
// and, each time it is shown, a refresh of the model status and of the command-line link.
//
// The app makes one and lets openSettings() present it:
//     viewModel.setOpenSettingsHandler([window] { window->present(); });

#include <QWidget>

#include "app/model/interface_enums.h"

class QTabWidget;

namespace qv::app {

class OverlayPresence;
class StudioViewModel;
class ToastPillView;

namespace settings {
class BatchSettingsPane;
class IntegrationsSettingsPane;
class ModelsSettingsPane;
}  // namespace settings

class SettingsWindowView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 660;
    static constexpr int kHeight = 560;

    explicit SettingsWindowView(StudioViewModel& viewModel, QWidget* parent = nullptr);

    // Shows the window on the view model's tab, in front and active.
    void present();

    QTabWidget* tabs() const { return tabs_; }
    ToastPillView* toastPill() const { return toast_; }
    settings::ModelsSettingsPane* modelsPane() const { return models_; }
    settings::BatchSettingsPane* batchPane() const { return batch_; }
    settings::IntegrationsSettingsPane* integrationsPane() const { return integrations_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void addPane(QWidget* pane, SettingsTab tab);
    void followSettingsTab();
    void followToast();
    void layOutToast();

    StudioViewModel& vm_;
    QTabWidget* tabs_;
    settings::ModelsSettingsPane* models_;
    settings::BatchSettingsPane* batch_;
    settings::IntegrationsSettingsPane* integrations_;
    ToastPillView* toast_;
    OverlayPresence* toastPresence_;
};

}  // namespace qv::app
