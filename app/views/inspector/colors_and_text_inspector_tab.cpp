/*
 * Builds the tab from three sections that share one view model, and lets the live text section ask
 * the palette section about its form.
 */
#include "app/views/inspector/colors_and_text_inspector_tab.h"

#include "app/views/inspector/live_text_section.h"
#include "app/views/inspector/palette_tokens_section.h"
#include "app/views/inspector/swatches_section.h"

namespace qv::app::inspector {

ColorsAndTextInspectorTab::ColorsAndTextInspectorTab(StudioViewModel& vm, QWidget* parent)
    : InspectorTabView(vm, parent),
      palette_(new PaletteTokensSection(vm)),
      swatches_(new SwatchesSection(vm)),
      liveText_(new LiveTextSection(vm, [this] { return palette_->isNewPaletteFormOpen(); })) {
    addSection(palette_);
    addSection(swatches_);
    addSection(liveText_);
}

}  // namespace qv::app::inspector
