#pragma once

// How the wrapper calls one library function: fresh result slots, every string the library
// returned copied out and released before the operation returns or throws.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vec_bridge/ferrox_vec_error.h"
#include "vec/include/quorvel_vec.h"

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

// Releases the library byte buffer it holds when it goes out of scope.
class LibraryBytes {
  public:
    LibraryBytes() = default;
    LibraryBytes(const LibraryBytes&) = delete;
    LibraryBytes& operator=(const LibraryBytes&) = delete;
    ~LibraryBytes();

    uint8_t* data = nullptr;
    size_t length = 0;
};

// `call(char** out, char** err)` makes the library call and returns its status. QV_VEC_STATUS_OK
// with a text gives the text; anything else throws ferroxFailure.
template <class Call>
std::string callStringResult(std::string_view fallbackError, Call&& call) {
    LibraryStringSlots slots;
    const int32_t status = call(&slots.output, &slots.error);
    if (status != QV_VEC_STATUS_OK || slots.output == nullptr)
        slots.fail(status, fallbackError);
    return std::string(slots.output);
}

// `call(uint8_t** out, size_t* length, char** err)` makes the library call and returns its
// status. Status 0 with a buffer gives an owned copy of its bytes; anything else throws
// ferroxFailure.
template <class Call>
std::vector<uint8_t> callBytesResult(std::string_view fallbackError, Call&& call) {
    LibraryStringSlots slots;
    LibraryBytes bytes;
    const int32_t status = call(&bytes.data, &bytes.length, &slots.error);
    if (status != QV_VEC_STATUS_OK || bytes.data == nullptr)
        slots.fail(status, fallbackError);
    return std::vector<uint8_t>(bytes.data, bytes.data + bytes.length);
}

}  // namespace qv::FerroxVecBridge
