#pragma once

#include "cli/command_bodies.h"

namespace qv::cli {

// The command bodies, from the command module beside the running executable (links resolved). It
// is loaded on first use, so help, version and rejected command lines never pay for the libraries
// the bodies need, and stays loaded for the life of the process. Throws std::runtime_error
// naming the module and the loader's reason when it cannot be loaded.
const CommandBodies& commandBodies();

// The bodies facetor runs: the executable's own when it carries facetor's body (a build with lld,
// which leaves out everything a trace never reaches), else the command module's. The program that
// links the command tree defines it, with facetor_in_executable.cpp or
// facetor_from_command_module.cpp. Throws as commandBodies() does.
const CommandBodies& facetorBodies();

}  // namespace qv::cli
