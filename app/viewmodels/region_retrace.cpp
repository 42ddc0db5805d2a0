// Re-tracing a rectangle of the selected candidate and splicing it in. The tool's operations are
// built in the second half of the view model and do nothing until then; stopping a running
// re-trace is what a change of selection, a deletion and shut-down already need.

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"

namespace qv::app {

void StudioViewModel::setRegionSelectMode(bool) {}
void StudioViewModel::toggleRegionSelectMode() {}
void StudioViewModel::selectRegionForRetrace(const NormalizedRect&) {}
void StudioViewModel::cancelPendingRegion() {}
void StudioViewModel::executeRegionRetrace(TraceMode) {}
void StudioViewModel::cancelActiveRegionRetrace() {}
void StudioViewModel::notifyRegionTooSmall() {}

void StudioViewModel::stopRegionRetrace() {
    in_->regionRetraceStop.request_stop();
    in_->regionRetraceStop = std::stop_source();
    if (!s_.isRetracingRegion)
        return;
    s_.isRetracingRegion = false;
    publish(Part::canvas);
}

}  // namespace qv::app
