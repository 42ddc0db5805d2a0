#include "base/json/bounded_json.h"

#include <string>

namespace qv::BoundedJSON {
namespace {

// Thrown from the parser's callback to stop reading at once; never leaves parse().
struct NestingLimitReached {};

// The message with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string asUTF8(const std::string& message) {
    const std::string quoted = nlohmann::json(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

}  // namespace

nlohmann::json parse(std::string_view text, std::size_t maxDepth) {
    // The callback hears of each container as it opens, with the number of containers around it.
    const nlohmann::json::parser_callback_t limitDepth = [maxDepth](int depth, nlohmann::json::parse_event_t event,
                                                                     nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        if (opens && std::size_t(depth) >= maxDepth)
            throw NestingLimitReached{};
        return true;
    };
    try {
        return nlohmann::json::parse(text, limitDepth);
    } catch (const NestingLimitReached&) {
        throw ParseError(ParseError::Kind::tooDeep,
                         "JSON nests deeper than " + std::to_string(maxDepth) + " levels.");
    } catch (const nlohmann::json::parse_error& error) {
        // The parser quotes the bytes it last read: when those are not UTF-8, neither is the text,
        // whatever else the parser found wrong with it.
        const std::string message = error.what();
        const std::string readable = asUTF8(message);
        if (readable != message || message.find("ill-formed UTF-8") != std::string::npos)
            throw ParseError(ParseError::Kind::notUTF8,
                             "JSON text is not valid UTF-8 (at byte " + std::to_string(error.byte) + ").");
        throw ParseError(ParseError::Kind::syntax, message);
    } catch (const nlohmann::json::exception& error) {
        // A number beyond what a double holds (1e400) is refused as a range error.
        throw ParseError(ParseError::Kind::syntax, asUTF8(error.what()));
    }
}

}  // namespace qv::BoundedJSON
