#pragma once
// The formats option of a batch job as a user types it.

#include <string_view>
#include <vector>

#include "engine/export/batch_output_format.h"

namespace qv::BatchOutputFormats {

// A comma list of spellings in order of first mention, repeats and blank pieces dropped; svg
// alone when nothing is left. Throws BatchRunnerError::invalidOption naming the first unknown
// piece and the ten raw values.
std::vector<BatchOutputFormat> parseList(std::string_view text);

}  // namespace qv::BatchOutputFormats
