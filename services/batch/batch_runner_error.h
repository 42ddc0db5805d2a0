/*
 * An exception that carries one of three kinds beside its message, so a caller can branch on
 * kind() without reading the text.
 */
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

// The batch module's error; the message is complete and is shown unchanged.
class BatchRunnerError : public std::runtime_error {
  public:
    enum class Kind { noInputsFound, invalidOption, daemonError };

    static BatchRunnerError noInputsFound() {
        return {Kind::noInputsFound, "No supported image files found in provided inputs."};
    }
    static BatchRunnerError invalidOption(const std::string& message) { return {Kind::invalidOption, message}; }
    static BatchRunnerError daemonError(const std::string& message) { return {Kind::daemonError, message}; }

    Kind kind() const { return kind_; }

  private:
    // Private, so every instance comes from one of the three factories above with a matching kind.
    BatchRunnerError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

}  // namespace qv
