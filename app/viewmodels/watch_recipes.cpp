// The watch recipe and the watched folder. The recipe is stored on every change; the watch's
// operations and outputs are built in the second half of the view model and do nothing until then.

#include "app/viewmodels/studio_view_model.h"
#include "services/batch/batch_discovery.h"

namespace qv::app {

void StudioViewModel::setWatchRecipe(const WatchRecipe& recipe) {
    s_.watchRecipe = recipe;
    saveWatchRecipe(recipe);
    publish(Part::settings);
}

void StudioViewModel::startWatchingFolder() {}
void StudioViewModel::stopWatchingFolder() {}
void StudioViewModel::toggleWatchOutputFormat(WatchOutputFormat) {}
void StudioViewModel::chooseWatchOutputDirectory() {}
void StudioViewModel::resetWatchOutputDirectory() {}
void StudioViewModel::copyEquivalentWatchCLICommand() {}
void StudioViewModel::writeWatchRecipeOutputs(const SessionItem&, const CandidateDTO&,
                                              const std::filesystem::path&) {}

bool StudioViewModel::isOutputDirSameAsWatched(const std::filesystem::path& output,
                                               const std::filesystem::path& watched) {
    return BatchRunner::canonicalURL(output) == BatchRunner::canonicalURL(watched);
}

}  // namespace qv::app
