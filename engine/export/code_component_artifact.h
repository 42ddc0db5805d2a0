#pragma once

#include <string>

#include "engine/export/batch_output_format.h"

namespace qv::BatchArtifactRenderer {

// The component code of a tsx, vue or swift output, named after the stem: no icon grid, padding
// 2, and current colour, forward ref and em sizing off.
std::string codeComponentText(BatchOutputFormat format, const std::string& svg, const std::string& stem);

}  // namespace qv::BatchArtifactRenderer
