#pragma once
// The command line's name for the resource finder, which lives in base/resources.

#include "base/resources/resource_location.h"

namespace qv::CLIActions {

using resources::kResourceBundleName;
using resources::kResourceMarkerFile;
using resources::locateResourceBundle;

}  // namespace qv::CLIActions
