#pragma once

// How the wrapper calls one library function: fresh result slots, every string the library
// returned copied out and released before the operation returns or throws.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/vec_bridge/ferrox_vec_error.h"

namespace qv::FerroxVecBridge {

// Releases the library strings in its slots when it goes out of scope.
class LibraryStringSlots {
  public:
    LibraryStringSlots() = default;
    LibraryStringSlots(const LibraryStringSlots&) = delete;
    LibraryStringSlots& operator=(const LibraryStringSlots&) = delete;
    ~LibraryStringSlots();

    char* output = nullptr;
    char* error = nullptr;

    // Throws ferroxFailure with `status` and the library's message, or `fallbackError` when
    // it gave none.
    [[noreturn]] void fail(int32_t status, std::string_view fallbackError) const;
};

// `call(char** out, char** err)` makes the library call and returns its status. Status 0
// with a text gives the text; anything else throws ferroxFailure.
template <class Call>
std::string callStringResult(std::string_view fallbackError, Call&& call) {
    LibraryStringSlots slots;
    const int32_t status = call(&slots.output, &slots.error);
    if (status != 0 || slots.output == nullptr)
        slots.fail(status, fallbackError);
    return std::string(slots.output);
}

}  // namespace qv::FerroxVecBridge
