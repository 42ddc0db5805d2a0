#pragma once
// Turns traced lettering back into live SVG text: the lines recognised in the source image are
// matched with the glyph shapes that draw them and with an installed font; the shapes move into
// a hidden backup group linked to a new text element, so the SVG toolkit can revert the change.

#include <string>

#include "base/imaging/rgba_image.h"
#include "engine/text/local_retype_result.h"

namespace qv::LocalRetypeEngine {

// `svgText` is normally a trace of `origRGBA`. Throws TextRecognitionError, the view-box
// normaliser's FerroxVecError, SVGRepairError for text that is not XML or has no root, and the
// inspection's errors; a line that cannot be retyped is counted as skipped, with a warning.
LocalRetypeResult retype(const std::string& svgText, const RGBAImage& origRGBA);

}  // namespace qv::LocalRetypeEngine
