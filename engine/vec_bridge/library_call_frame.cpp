/*
 * The destructors release whatever the library put in the slots, and fail turns a status into a
 * thrown ferroxFailure.
 */
#include "engine/vec_bridge/library_call_frame.h"

#include "vec/include/quorvel_vec.h"

namespace qv::FerroxVecBridge {

LibraryStringSlots::~LibraryStringSlots() {
    qv_vec_free_string(error);
    qv_vec_free_string(output);
}

LibraryBytes::~LibraryBytes() {
    qv_vec_free_bytes(data, length);
}

void LibraryStringSlots::fail(int32_t status, std::string_view fallbackError) const {
    // The library message is copied into the exception before the slots are destroyed during
    // unwinding.
    throw FerroxVecError::ferroxFailure(status,
                                        error != nullptr ? std::string(error) : std::string(fallbackError));
}

}  // namespace qv::FerroxVecBridge
