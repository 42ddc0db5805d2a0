#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qv {

// The wrapper's failure: either it refused the arguments before calling the library, or the
// library call failed with a status and a message. `what()` is the description front ends show.
class FerroxVecError : public std::runtime_error {
  public:
    enum class Kind { invalidInput, ferroxFailure };

    static FerroxVecError invalidInput(std::string message);
    // `code` is the library's status, 0 when it reported success but returned no result.
    static FerroxVecError ferroxFailure(int32_t code, std::string message);

    Kind kind() const { return kind_; }
    int32_t code() const { return code_; }
    const std::string& message() const { return message_; }
    std::string errorDescription() const { return what(); }

  private:
    FerroxVecError(Kind kind, int32_t code, std::string message, const std::string& description);

    Kind kind_;
    int32_t code_;
    std::string message_;
};

}  // namespace qv
