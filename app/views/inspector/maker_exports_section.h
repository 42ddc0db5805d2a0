#pragma once
// "Maker & Film Exports": DXF for lasers and CAD, EPS for presses and colour separations for
// screen printing, with the options that shape them (the DXF version and CMYK EPS belong to the
// candidate; registration marks are the studio's, for this run only).

#include "app/views/inspector/inspector_tab_view.h"

class QPushButton;

namespace qv::app::inspector {

class SegmentedControl;
class SwitchToggle;

class MakerExportsSection : public InspectorSection {
    Q_OBJECT

  public:
    explicit MakerExportsSection(StudioViewModel& vm, QWidget* parent = nullptr);
    void present(const InspectorShown& shown) override;

    SegmentedControl* dxfVersion() const { return dxfVersion_; }
    QPushButton* dxfButton() const { return dxf_; }
    QPushButton* epsButton() const { return eps_; }
    QPushButton* separationsButton() const { return separations_; }

  private:
    SegmentedControl* dxfVersion_;
    SwitchToggle* cmyk_;
    QPushButton* dxf_;
    QPushButton* eps_;
    SwitchToggle* registrationMarks_;
    QPushButton* separations_;
};

}  // namespace qv::app::inspector
