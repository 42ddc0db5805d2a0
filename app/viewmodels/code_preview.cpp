// The code view's text and the clipboard copies. Built in the second half of the view model; until
// then these operations do nothing.

#include "app/viewmodels/studio_view_model.h"

namespace qv::app {

void StudioViewModel::refreshCodePreview() {}
void StudioViewModel::copyCurrentCode() {}
void StudioViewModel::copyCodeFormat(CodeExportFormat, bool) {}
void StudioViewModel::copyForFigma() {}

}  // namespace qv::app
