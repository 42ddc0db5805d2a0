#pragma once
// Registration targets for colour plates: a circle with a cross in each corner of the
// document's box, so that printed plates can be laid over one another.

#include <string>

#include "base/svg/color_utils.h"
#include "base/svg/xml_document.h"

namespace qv::separations {

// The markup of the group "registration-marks" for the box, made as a child of the root
// (so that it takes the root's namespace) and taken out again.
std::string registrationMarksMarkup(XMLElement& root, const ViewBox& box);

}  // namespace qv::separations
