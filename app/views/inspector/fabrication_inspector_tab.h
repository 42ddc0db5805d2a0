#pragma once
// The Cut tab: shop and press presets with the physical size, the cut preflight, the staged cut
// optimisation, and the maker and film exports. Each time it is shown it audits the candidate
// again and opens the cut options when some are staged.

#include "app/views/inspector/inspector_tab_view.h"

namespace qv::app::inspector {

class CutOptimizationSection;
class CutPreflightSection;
class MakerExportsSection;
class ShopPresetSection;

class FabricationInspectorTab : public InspectorTabView {
    Q_OBJECT

  public:
    explicit FabricationInspectorTab(StudioViewModel& vm, QWidget* parent = nullptr);

    ShopPresetSection* presets() const { return presets_; }
    CutPreflightSection* preflight() const { return preflight_; }
    CutOptimizationSection* optimization() const { return optimization_; }
    MakerExportsSection* exports() const { return exports_; }

  protected:
    void presentFrame(const InspectorShown& shown) override;

  private:
    ShopPresetSection* presets_;
    CutPreflightSection* preflight_;
    CutOptimizationSection* optimization_;
    MakerExportsSection* exports_;
    bool appeared_ = false;
};

}  // namespace qv::app::inspector
