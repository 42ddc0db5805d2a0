#pragma once
// "Shop & Press Preset": the machine or press preset, the physical output width and its units, the
// chosen preset's options, its preview on the candidate and its bundle export, and the matched
// Pantone swatches and warnings a preview or export leaves on the candidate. The options are
// written as they change, with no undo step; they take effect at the next preview or export.

#include <string>
#include <vector>

#include "app/views/inspector/inspector_tab_view.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace qv::app::inspector {

class BusyButton;
class OptionRow;
class SegmentedControl;
class SteppedSliderBlock;
class SwitchToggle;

class ShopPresetSection : public InspectorSection {
    Q_OBJECT

  public:
    explicit ShopPresetSection(StudioViewModel& vm, QWidget* parent = nullptr);
    void present(const InspectorShown& shown) override;

    QComboBox* presetPicker() const { return picker_; }
    QLineEdit* widthField() const { return width_; }
    QLabel* widthLine() const { return widthLine_; }
    QSpinBox* colorStepper() const { return colors_; }
    QSlider* chokeSlider() const;
    BusyButton* previewButton() const { return preview_; }
    QPushButton* bundleButton() const { return bundle_; }
    QWidget* matchedSwatches() const { return swatchBox_; }
    QWidget* warnings() const { return warningBox_; }

  private:
    void showPresets(const std::string& selected);
    void showWidth(const InspectorShown& shown);
    void showOptions(const CandidateSessionState& state);
    void showSwatches(const std::vector<PresetColorSpec>& specs);
    void showWarnings(const std::vector<std::string>& warnings);

    QComboBox* picker_;
    QLabel* summary_;
    QLineEdit* width_;
    SegmentedControl* units_;
    QLabel* widthLine_;
    QWidget* colorRow_;
    QLabel* colorLabel_;
    QSpinBox* colors_;
    OptionRow* underbaseRow_;
    SwitchToggle* underbase_;
    SteppedSliderBlock* choke_;
    OptionRow* variantRow_;
    SegmentedControl* variant_;
    BusyButton* preview_;
    QPushButton* bundle_;
    QWidget* swatchBox_;
    QVBoxLayout* swatchRows_;
    QWidget* warningBox_;
    QVBoxLayout* warningRows_;

    std::vector<PresetInfo> listedPresets_;
    std::string shownWidthText_;
    bool widthShown_ = false;
    std::vector<PresetColorSpec> shownSpecs_;
    std::vector<std::string> shownWarnings_;
    bool boxesShown_ = false;
};

}  // namespace qv::app::inspector
