#pragma once

#include <stdexcept>
#include <string>

namespace qv::tracer {

// The engine's own failure. Stages throw it; `what()` is the text users see.
class Error : public std::runtime_error {
  public:
    enum class Kind { EmptyImage = 0, NoKeyColor = 1, Unsupported = 2, Cancelled = 3, Other = 4 };

    // A plain text gives `Other`, whose description is the text alone.
    explicit Error(const std::string& text);

    static Error empty_image();
    static Error no_key_color();
    static Error unsupported(const std::string& what);
    static Error cancelled();

    Kind kind() const { return kind_; }

  private:
    Error(Kind kind, const std::string& text);
    Kind kind_;
};

}  // namespace qv::tracer
