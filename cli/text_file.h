#pragma once

#include "base/files/text_file.h"

namespace qv::CLIActions {

using Files::readTextFile;

}  // namespace qv::CLIActions
