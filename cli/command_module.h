#pragma once

#include "cli/command_bodies.h"

namespace qv::cli {

// The command bodies, from the command module beside the running executable (links resolved). It
// is loaded on first use, so help, version and rejected command lines never pay for the libraries
// the bodies need, and stays loaded for the life of the process. Throws std::runtime_error
// naming the module and the loader's reason when it cannot be loaded.
const CommandBodies& commandBodies();

}  // namespace qv::cli
