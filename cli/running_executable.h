#pragma once
// The command line's name for the running-executable lookup, which lives in base/resources.

#include "base/resources/running_executable.h"

namespace qv::CLIActions {

using resources::runningExecutable;

}  // namespace qv::CLIActions
