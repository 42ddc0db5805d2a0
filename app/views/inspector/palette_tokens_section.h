#pragma once
// "Brand Palette & Tokens": lock the candidate's colours to a brand palette, make and delete
// custom palettes, limit the spot colours, and the two colour tokens (every fill as
// currentColor; fills as --brand-color-* custom properties).

#include <optional>
#include <vector>

#include "app/services/brand_palette.h"
#include "app/views/inspector/inspector_tab_view.h"

class QComboBox;
class QMessageBox;
class QPushButton;
class QToolButton;

namespace qv::app::inspector {

class NewPaletteForm;
class PillButton;
class SwitchToggle;

// Whether any brand rule (palette lock, spot limit, either token) transforms the candidate's colours.
bool hasBrandRules(const CandidateEditSettings& state);

class PaletteTokensSection : public InspectorSection {
    Q_OBJECT

  public:
    explicit PaletteTokensSection(StudioViewModel& vm, QWidget* parent = nullptr);
    void present(const InspectorShown& shown) override;

    bool isNewPaletteFormOpen() const;
    NewPaletteForm* newPaletteForm() const { return form_; }
    QComboBox* palettePicker() const { return picker_; }
    QToolButton* trashButton() const { return trash_; }
    QMessageBox* deletionConfirmation() const { return deletion_; }
    const std::vector<PillButton*>& spotPills() const { return pills_; }

  private:
    void showPalettes(const std::optional<QUuid>& selected);
    void paletteChosen(int index);
    void setFormOpen(bool open);
    void saveNewPalette();
    void confirmDeletion(const BrandPalette& palette);

    QPushButton* resetRules_;
    QPushButton* newToggle_;
    QComboBox* picker_;
    QToolButton* trash_;
    NewPaletteForm* form_;
    std::vector<PillButton*> pills_;
    SwitchToggle* monochrome_;
    SwitchToggle* cssVariables_;
    std::vector<BrandPalette> listed_;
    std::optional<BrandPalette> deletable_;
    std::optional<BrandPalette> pendingDeletion_;
    QMessageBox* deletion_ = nullptr;
};

}  // namespace qv::app::inspector
