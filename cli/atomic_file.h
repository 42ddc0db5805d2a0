#pragma once

#include "core/files/atomic_file.h"

namespace qv::CLIActions {

using Files::writeFileAtomically;

}  // namespace qv::CLIActions
