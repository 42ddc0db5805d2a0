#pragma once
// The Batch & QA tab: subject isolation and the quality gate with its automatic tracer fallback,
// then the watch-folder pipeline: choosing and stopping the watched folder, its errors, the
// auto-export switch and the watch recipe. The pane holds no state: it follows the view model and
// its folder watcher.

#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace qv::app {
class ElidedLabel;
class StudioViewModel;
}  // namespace qv::app

namespace qv::app::inspector {
class SwitchToggle;
}

namespace qv::app::settings {

class StatusBanner;
class WatchRecipeEditor;

// The quality gate's bounds and step, and its value as the pane writes it: 95 for 0.95, a stored
// value outside the bounds clamped to them.
inline constexpr double kMinimumGate = 0.85;
inline constexpr double kMaximumGate = 0.99;
int gatePercent(double gate);

class BatchSettingsPane : public QWidget {
    Q_OBJECT

  public:
    explicit BatchSettingsPane(StudioViewModel& viewModel, QWidget* parent = nullptr);

  private:
    QWidget* buildQualityCard();
    QWidget* buildWatchCard();
    void refresh();

    StudioViewModel& vm_;
    inspector::SwitchToggle* isolation_;
    inspector::SwitchToggle* fallback_;
    QSlider* gate_;
    QLabel* gateValue_;
    QPushButton* chooseFolder_;
    QPushButton* stopWatching_;
    StatusBanner* watchError_;
    QWidget* watchedRow_;
    ElidedLabel* watchedPath_;
    inspector::SwitchToggle* autoExport_;
    WatchRecipeEditor* recipe_;
};

}  // namespace qv::app::settings
