/*
 * Every call throws a runtime_error that names the requested format, whatever texts it is given.
 */
#include "core/batch/code_component_artifact.h"

#include <stdexcept>

namespace qv::BatchArtifactRenderer {

std::string codeComponentText(BatchOutputFormat format, const std::string&, const std::string&) {
    throw std::runtime_error(std::string(BatchOutputFormats::rawValue(format)) +
                             " component output is not available in this build yet.");
}

}  // namespace qv::BatchArtifactRenderer
