/*
 * Serializes nlohmann values in the house layout by walking them recursively and appending to one
 * string. Objects are copied into a key-sorted list before writing. Strings go through quoted(),
 * which escapes and checks UTF-8 and can add slash escapes. Floats go through number(), and every
 * other scalar uses the library's own dump. The template serves both json and ordered_json, and
 * the sort discards ordered_json's insertion order.
 */
#include "base/json/pretty_json.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::PrettyJSON {
namespace {

constexpr int kIndentWidth = 2;
// Beyond this magnitude a double no longer holds every integer, so it keeps its exponent form.
constexpr double kLargestExactInteger = 9007199254740992.0;

// Printable ASCII without quotes or backslashes is written as it stands: no escapes, and
// nothing for the UTF-8 check to find.
bool needsNoEscaping(const std::string& text) {
    // A byte of 0x80 or above fails one test or the other, whether char is signed or not. Any
    // non-ASCII text therefore goes to the library for its UTF-8 check.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
}

std::string quotedPlain(const std::string& text, bool replaceInvalidUtf8) {
    // This is the fast path: abc becomes "abc" without calling the library.
    if (needsNoEscaping(text)) return '"' + text + '"';
    const auto onInvalid =
        replaceInvalidUtf8 ? nlohmann::json::error_handler_t::replace : nlohmann::json::error_handler_t::strict;
    try {
        // With ensure_ascii false, valid UTF-8 stays as raw bytes. The strict handler raises
        // type_error on an invalid byte, and that error is reported as EncodingError.
        return nlohmann::json(text).dump(-1, ' ', false, onInvalid);
    } catch (const nlohmann::json::type_error&) {
        throw EncodingError("Unable to encode a string that is not valid UTF-8 in JSON.");
    }
}

// No escape sequence of the plain form contains "/", so every slash left is a literal one.
std::string quoted(const std::string& text, WriteOptions options) {
    std::string plain = quotedPlain(text, options.replaceInvalidUtf8);
    // For example, "a/b" becomes "a\/b" once a backslash is inserted before each slash.
    if (!options.escapeSlashes || plain.find('/') == std::string::npos) return plain;
    std::string escaped;
    escaped.reserve(plain.size() + 8);
    for (const char c : plain) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string number(double value) {
    if (!std::isfinite(value)) {
        throw EncodingError(std::string("Unable to encode the number ") +
                            (std::isnan(value) ? "nan" : "inf") + " directly in JSON.");
    }
    // 3.0 gives "3" and -0.0 gives "0". 2.5 and 1e20 fall through to the library, which keeps the
    // fraction or exponent.
    if (value == std::trunc(value) && std::fabs(value) < kLargestExactInteger) {
        return std::to_string(static_cast<long long>(value));
    }
    return nlohmann::json(value).dump();
}

template <typename Json>
class Writer {
  public:
    explicit Writer(WriteOptions options) : options_(options) {}

    std::string take() { return std::move(out_); }

    // depth is v's own nesting level. Its children are indented at depth + 1, two spaces per
    // level.
    void value(const Json& v, int depth) {
        switch (v.type()) {
            case nlohmann::json::value_t::object:
                object(v, depth);
                break;
            case nlohmann::json::value_t::array:
                array(v, depth);
                break;
            case nlohmann::json::value_t::string:
                out_ += quoted(v.template get_ref<const std::string&>(), options_);
                break;
            case nlohmann::json::value_t::number_float:
                out_ += number(v.template get<double>());
                break;
            // Null, booleans and integers are written by the library as they stand.
            default:
                out_ += v.dump();
                break;
        }
    }

  private:
    // Compact output skips both the line break and the indentation.
    void newline(int depth) {
        if (options_.compact) return;
        out_ += '\n';
        out_.append(static_cast<size_t>(depth * kIndentWidth), ' ');
    }

    void object(const Json& v, int depth) {
        if (v.empty()) {
            out_ += "{}";
            return;
        }
        // The entries are views of keys and pointers into v, which stay valid because v is not
        // modified while it is written. string_view comparison orders keys byte by byte.
        std::vector<std::pair<std::string_view, const Json*>> members;
        members.reserve(v.size());
        for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(it.key(), &it.value());
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        out_ += '{';
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first)
                out_ += ',';
            first = false;
            newline(depth + 1);
            out_ += quoted(std::string(key), options_);
            // For example, {"a":1} at depth 0 comes out as three lines: {, then two spaces and "a"
            // : 1, then }.
            out_ += options_.compact ? ":" : " : ";
            value(*member, depth + 1);
        }
        // The closing brace goes on its own line at the parent's indentation.
        newline(depth);
        out_ += '}';
    }

    void array(const Json& v, int depth) {
        if (v.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        bool first = true;
        for (const auto& element : v) {
            if (!first)
                out_ += ',';
            first = false;
            newline(depth + 1);
            value(element, depth + 1);
        }
        newline(depth);
        out_ += ']';
    }

    WriteOptions options_;
    std::string out_;
};

template <typename Json>
std::string writeAny(const Json& value, WriteOptions options) {
    // Any EncodingError thrown from a nested value propagates before take(), so no partly written
    // text is ever returned.
    Writer<Json> writer(options);
    writer.value(value, 0);
    return writer.take();
}

}  // namespace

std::string write(const nlohmann::json& value, WriteOptions options) {
    return writeAny(value, options);
}
std::string write(const nlohmann::ordered_json& value, WriteOptions options) {
    return writeAny(value, options);
}

}  // namespace qv::PrettyJSON
