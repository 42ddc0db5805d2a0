#pragma once
// Parsing JSON that comes from outside: the containers of a document may nest only so deep, so no
// value built from it can exhaust the stack when it is later copied, compared or written (those
// operations recurse once per level). Deeper text is refused while it is read, before the deep
// part of it is kept.

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv::BoundedJSON {

// Far beyond any document this system reads or writes, far below what recursion can bear.
inline constexpr std::size_t kMaxDepth = 100;

class ParseError : public std::runtime_error {
  public:
    enum class Kind {
        syntax,    // not JSON; what() is the parser's own description
        notUTF8,   // a byte sequence that is not UTF-8 inside the text
        tooDeep,   // containers nested deeper than the limit
    };
    ParseError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    Kind kind;
};

// The document, whatever its top-level value; throws ParseError. Every message is UTF-8 text.
nlohmann::json parse(std::string_view text, std::size_t maxDepth = kMaxDepth);

}  // namespace qv::BoundedJSON
