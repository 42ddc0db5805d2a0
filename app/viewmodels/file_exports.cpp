// Saving the displayed SVG and what is made from it through save panels. Built in the second half
// of the view model; until then these operations do nothing.

#include "app/viewmodels/studio_view_model.h"

namespace qv::app {

void StudioViewModel::saveSVGFile() {}
void StudioViewModel::savePNGFile(int) {}
void StudioViewModel::savePDFFile() {}
void StudioViewModel::saveTimelapseGIF() {}
void StudioViewModel::saveDXFFile() {}
void StudioViewModel::saveEPSFile() {}
void StudioViewModel::saveSeparationsZIP() {}
void StudioViewModel::exportAllSVGsToFolder() {}

}  // namespace qv::app
