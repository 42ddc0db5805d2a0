#pragma once
// What the centre shows while no session is selected: the first-run model card while the active
// checkpoint is missing, the drop card with its three import buttons and the subject-isolation
// switch, and the built-in samples as one-click tiles. Everything shown comes from the view
// model; everything done is a call into it.

#include <filesystem>
#include <string>
#include <vector>

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QPushButton;
class QBoxLayout;
class QVBoxLayout;

namespace qv::app {

class FirstRunModelCard;
class StudioViewModel;

// Below this width the stage and its cards tighten their padding.
inline constexpr double kOnboardingNarrowBelow = 560;

class EmptyOnboardingStage : public QWidget {
    Q_OBJECT

  public:
    EmptyOnboardingStage(StudioViewModel& vm, QWidget* parent = nullptr);

    void setAvailableWidth(double width);
    void refresh();

    bool isNarrow() const { return availableWidth_ < kOnboardingNarrowBelow; }
    bool importButtonsInARow() const { return buttonsInARow_; }

  private:
    void rebuildSamples();
    void arrangeImportButtons();
    void layOutSampleGrid();

    StudioViewModel& vm_;
    double availableWidth_ = 760;
    QVBoxLayout* column_;
    FirstRunModelCard* modelCard_;
    QWidget* dropCard_;
    QVBoxLayout* dropColumn_;
    QWidget* importButtons_;
    QBoxLayout* importLayout_;
    QPushButton* openFile_;
    QPushButton* paste_;
    QPushButton* capture_;
    QCheckBox* removeBackground_;
    QWidget* samples_;
    QWidget* sampleGrid_;
    QGridLayout* sampleLayout_;
    std::vector<QPushButton*> sampleTiles_;
    std::vector<std::string> shownSampleFiles_;
    bool buttonsInARow_ = true;
};

}  // namespace qv::app
