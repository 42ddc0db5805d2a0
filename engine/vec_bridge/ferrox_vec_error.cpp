/*
 * Builds the two kinds of FerroxVecError: invalidInput uses its message as the description with
 * code 0, while ferroxFailure puts the library status in front of the message to form what().
 */
#include "engine/vec_bridge/ferrox_vec_error.h"

#include <utility>

namespace qv {

FerroxVecError::FerroxVecError(Kind kind, int32_t code, std::string message, const std::string& description)
    : std::runtime_error(description), kind_(kind), code_(code), message_(std::move(message)) {}

FerroxVecError FerroxVecError::invalidInput(std::string message) {
    // The copy is taken before the message is moved into the constructor.
    const std::string description = message;
    return FerroxVecError(Kind::invalidInput, 0, std::move(message), description);
}

FerroxVecError FerroxVecError::ferroxFailure(int32_t code, std::string message) {
    const std::string description = "Ferrox vector engine error (" + std::to_string(code) + "): " + message;
    return FerroxVecError(Kind::ferroxFailure, code, std::move(message), description);
}

}  // namespace qv
