#pragma once
// Whether a control that replaces the candidate's whole document may start now. Such operations
// (text recovery, outlining, reverting text, a preset preview, cut-ready, a region re-trace) each
// take the candidate's document for their run: while any of them, or a trace, runs, every control
// that starts one is disabled, not only the control of the operation running.

#include "app/viewmodels/studio_view_model.h"

namespace qv::app::inspector {

inline bool wholeDocumentOperationRunning(const StudioViewModel& vm) {
    return vm.isRunningLocalRetype() || vm.isOutliningText() || vm.isRevertingText() || vm.isApplyingPreset() ||
           vm.isApplyingCutReady() || vm.isRetracingRegion();
}

inline bool wholeDocumentControlsBlocked(const StudioViewModel& vm) {
    return vm.isRunning() || wholeDocumentOperationRunning(vm);
}

}  // namespace qv::app::inspector
