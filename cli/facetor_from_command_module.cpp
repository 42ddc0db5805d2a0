/*
 * Inside the command module, facetor reuses the module's full command bodies.
 */
#include "cli/command_module.h"

namespace qv::cli {

const CommandBodies& facetorBodies() {
    return commandBodies();
}

}  // namespace qv::cli
