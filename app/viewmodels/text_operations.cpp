// Text recovery, reverting and outlining text, the colour-snap switch with its question, subject
// isolation and the override of the automatic route. Built in the second half of the view model;
// until then these operations do nothing.

#include "app/viewmodels/studio_view_model.h"

namespace qv::app {

void StudioViewModel::runLocalRetype() {}
void StudioViewModel::revertTextToPaths(std::int64_t) {}
void StudioViewModel::outlineAllText() {}
void StudioViewModel::requestColorSnapToggle(bool) {}
void StudioViewModel::confirmPendingColorSnapRetrace() {}
void StudioViewModel::cancelPendingColorSnapRetrace() {}
void StudioViewModel::isolateSubjectWithVision() {}
void StudioViewModel::revertVisionBackground() {}
void StudioViewModel::overrideAutoRoute() {}

}  // namespace qv::app
