#pragma once
// The Color & Text tab: brand palettes and colour tokens, the candidate's colour list, and its
// live text with text recovery and outlining.

#include "app/views/inspector/inspector_tab_view.h"

namespace qv::app::inspector {

class LiveTextSection;
class PaletteTokensSection;
class SwatchesSection;

class ColorsAndTextInspectorTab : public InspectorTabView {
    Q_OBJECT

  public:
    explicit ColorsAndTextInspectorTab(StudioViewModel& vm, QWidget* parent = nullptr);

    PaletteTokensSection* paletteTokens() const { return palette_; }
    SwatchesSection* swatches() const { return swatches_; }
    LiveTextSection* liveText() const { return liveText_; }

  private:
    PaletteTokensSection* palette_;
    SwatchesSection* swatches_;
    LiveTextSection* liveText_;
};

}  // namespace qv::app::inspector
