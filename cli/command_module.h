#pragma once

#include "cli/command_bodies.h"

namespace qv::cli {

// The command bodies, from the command module beside the running executable (links resolved). It
// is loaded on first use, so help, version and rejected command lines never pay for the libraries
// the bodies need, and stays loaded for the life of the process. Throws std::runtime_error
// naming the module and the loader's reason when it cannot be loaded.
const CommandBodies& commandBodies();

// The bodies of the trace-only module beside the executable, which holds facetor alone and
// links only image decoding and the tracer: a trace then loads neither the model, text
// recognition, the network client nor the renderer's graphics and font stack. Without that
// module (a build whose linker cannot leave those out), the command module's. Throws as
// commandBodies() does.
const CommandBodies& facetorBodies();

}  // namespace qv::cli
