// The cut, export and preset options of a candidate, preset previews and bundles, and cut-ready
// preparation. Built in the second half of the view model; until then these operations do
// nothing.

#include "app/viewmodels/studio_view_model.h"

namespace qv::app {

void StudioViewModel::updateCutPreferences(bool, double, const std::optional<bool>&,
                                           const std::optional<bool>&, const std::optional<bool>&,
                                           const std::optional<bool>&) {}
void StudioViewModel::updateExportOptions(const std::optional<std::string>&,
                                          const std::optional<std::string>&,
                                          const std::optional<std::string>&, const std::optional<bool>&) {}
void StudioViewModel::updatePresetOptions(const std::optional<std::string>&,
                                          const std::optional<std::int64_t>&, const std::optional<bool>&,
                                          const std::optional<double>&, const std::optional<std::string>&) {}
void StudioViewModel::applySelectedPresetPreview() {}
void StudioViewModel::exportSelectedPresetBundle() {}
void StudioViewModel::applyCutReadyOptimization() {}

}  // namespace qv::app
