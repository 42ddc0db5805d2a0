#pragma once
// The forms of the texts that become parts of hub addresses and cache paths. Anything else
// is refused before it reaches a URL or the file system.

#include <string_view>

namespace qv::model {

// owner "/" name, each non-empty, of letters, digits, ".", "_" and "-", neither "." nor "..".
bool isValidRepoID(std::string_view repoID);
// A commit: exactly 40 hexadecimal digits.
bool isValidRevision(std::string_view revision);

}  // namespace qv::model
