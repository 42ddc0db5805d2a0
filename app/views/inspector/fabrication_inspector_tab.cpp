#include "app/views/inspector/fabrication_inspector_tab.h"

#include "app/views/inspector/cut_optimization_section.h"
#include "app/views/inspector/cut_preflight_section.h"
#include "app/views/inspector/cut_tab_rules.h"
#include "app/views/inspector/disclosure_group.h"
#include "app/views/inspector/maker_exports_section.h"
#include "app/views/inspector/shop_preset_section.h"

namespace qv::app::inspector {

FabricationInspectorTab::FabricationInspectorTab(StudioViewModel& vm, QWidget* parent)
    : InspectorTabView(vm, parent),
      presets_(new ShopPresetSection(vm)),
      preflight_(new CutPreflightSection(vm)),
      optimization_(new CutOptimizationSection(vm)),
      exports_(new MakerExportsSection(vm)) {
    addSection(presets_);
    addSection(preflight_);
    addSection(optimization_);
    addSection(exports_);
    // The audit starts once the tab has been put in place: the view model's answer then finds it.
    QMetaObject::invokeMethod(this, [this] { vm_.refreshFabricationPreflight(); }, Qt::QueuedConnection);
}

void FabricationInspectorTab::presentFrame(const InspectorShown& shown) {
    if (appeared_)
        return;
    appeared_ = true;
    // Staged options are opened for the user; nothing here ever closes them.
    if (hasStagedCutOptions(shown.state))
        optimization_->options()->setExpanded(true);
}

}  // namespace qv::app::inspector
