#pragma once

#include <string>
#include <string_view>

namespace qv::Files {

// A name from outside (a request, a user's option) reduced to one file-name component that a
// caller can join to its own folder: only what follows the last "/" or "\", without control
// characters (NUL among them) and without leading dots, so it can name neither another folder
// nor a hidden or parent entry. May come back empty; the caller picks its own default then.
std::string safeFileNameComponent(std::string_view name);

}  // namespace qv::Files
