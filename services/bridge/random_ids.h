#pragma once

#include <cstddef>
#include <string>

namespace qv::RandomIds {

// Lower-case hex of `bytes` bytes from the kernel's random source (getrandom); throws
// std::system_error when it cannot be read, rather than hand out a guessable id.
std::string randomHex(std::size_t bytes);

// 16 random bytes, 32 hex digits: the bridge's access token.
inline std::string accessToken() { return randomHex(16); }
// 6 random bytes, 12 hex digits: a streamed conversion's job id.
inline std::string jobID() { return randomHex(6); }

}  // namespace qv::RandomIds
