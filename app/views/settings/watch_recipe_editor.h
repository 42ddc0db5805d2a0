#pragma once
// The watch recipe of the Batch & QA pane: the subfolder switch, the trace mode, the output group
// (preset, output folder, formats, manifest), which follows the folder watcher's auto-export
// switch, and the copy of the equivalent command line. Every change replaces the view model's
// whole recipe, which stores it and restarts a running watch as its rules say.

#include <functional>
#include <vector>

#include <QWidget>

#include "app/model/watch_recipe.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGraphicsOpacityEffect;
class QPushButton;

namespace qv::app {
class ElidedLabel;
class StudioViewModel;
}  // namespace qv::app

namespace qv::app::inspector {
class SegmentedControl;
class SwitchToggle;
}  // namespace qv::app::inspector

namespace qv::app::settings {

// The watch presets the picker offers, in its order: label and stored id (empty: no preset).
struct WatchPresetChoice {
    const char* label;
    const char* id;
};
const std::vector<WatchPresetChoice>& watchPresetChoices();

class WatchRecipeEditor : public QWidget {
    Q_OBJECT

  public:
    explicit WatchRecipeEditor(StudioViewModel& viewModel, QWidget* parent = nullptr);

    void refresh();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* buildOutputGroup();
    QWidget* buildFormatGrid();
    void layOutFormats();
    void store(const std::function<void(WatchRecipe&)>& change);

    StudioViewModel& vm_;
    inspector::SwitchToggle* subfolders_;
    inspector::SegmentedControl* mode_;
    QWidget* outputGroup_;
    QGraphicsOpacityEffect* outputDimming_;
    QComboBox* preset_;
    ElidedLabel* outputDir_;
    QPushButton* resetOutputDir_;
    QWidget* formatGrid_;
    QGridLayout* formatCells_;
    int formatColumns_ = 0;
    std::vector<QCheckBox*> formats_;
    inspector::SwitchToggle* manifest_;
};

}  // namespace qv::app::settings
