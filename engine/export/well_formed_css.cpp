// Style sheets as a CSS compiler accepts them: what a browser would skip in recovering from an
// error is left out here, so that nothing a document's sheet holds can fail a build.
#include "engine/export/well_formed_css.h"

#include <cctype>
#include <cstddef>
#include <optional>
#include <string>

#include "base/strings/strings.h"

namespace qv::SVGCodeExporter::internal {

namespace {

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }

    // The text up to the first of `stops` outside strings, comments and brackets, which is not
    // taken; comments are dropped. None when a closing bracket that opened nothing or a string
    // broken by a line end comes first, or when the text ends first and `endStops` is false.
    std::optional<std::string> until(std::string_view stops, bool endStops = false) {
        std::string taken;
        int depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (depth == 0 && stops.find(c) != std::string_view::npos) return taken;
            if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
                const std::size_t end = text_.find("*/", at_ + 2);
                at_ = end == std::string_view::npos ? text_.size() : end + 2;
                taken += ' ';
                continue;
            }
            if (c == '"' || c == '\'') {
                const std::size_t start = at_;
                if (!skipString(c)) return std::nullopt;
                taken.append(text_.substr(start, at_ - start));
                continue;
            }
            if (c == '\\' && at_ + 1 < text_.size()) {
                taken.append(text_.substr(at_, 2));
                at_ += 2;
                continue;
            }
            if (c == '(' || c == '[') ++depth;
            if (c == ')' || c == ']') {
                if (depth == 0) return std::nullopt;
                --depth;
            }
            taken += c;
            ++at_;
        }
        if (endStops && depth == 0) return taken;
        return std::nullopt;
    }

    // The block after a "{" already seen, up to its matching "}", which is taken too.
    std::optional<std::string> block() {
        std::string taken;
        int depth = 1;
        while (true) {
            const auto piece = until("{}");
            if (!piece) return std::nullopt;
            taken += *piece;
            const char brace = text_[at_++];
            depth += brace == '{' ? 1 : -1;
            if (depth == 0) return taken;
            taken += brace;
        }
    }

    char take() { return text_[at_++]; }

  private:
    bool skipString(char quote) {
        for (++at_; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '\\') {
                ++at_;
            } else if (c == '\n') {
                return false;
            } else if (c == quote) {
                ++at_;
                return true;
            }
        }
        return false;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

bool holdsBlock(std::string_view text) {
    Reader reader(text);
    return reader.until("{").has_value();
}

bool isPropertyName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte) && c != '-' && c != '_' && byte < 0x80) return false;
    }
    return true;
}

// "name: value" pairs whose name is one word; the rest goes.
std::string declarations(std::string_view text) {
    std::string kept;
    Reader reader(text);
    while (!reader.atEnd()) {
        const auto declaration = reader.until(";", /*endStops=*/true);
        if (!declaration) break;
        if (!reader.atEnd()) reader.take();
        const std::string_view piece = *declaration;
        const auto colon = piece.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = strings::trim(piece.substr(0, colon));
        const std::string_view value = strings::trim(piece.substr(colon + 1));
        if (isPropertyName(name) && !value.empty()) kept += std::string(name) + ":" + std::string(value) + ";";
    }
    return kept;
}

}  // namespace

std::string wellFormedStyleSheet(std::string_view css) {
    std::string kept;
    Reader reader(css);
    while (!reader.atEnd()) {
        const auto prelude = reader.until("{;");
        if (!prelude) break;
        const char stop = reader.take();
        const std::string_view head = strings::trim(*prelude);
        if (stop == ';') {
            // Only an at-rule ends in a semicolon ("@import ...;"); other text there is stray.
            if (head.starts_with('@')) kept += std::string(head) + ";\n";
            continue;
        }
        const auto body = reader.block();
        if (!body) break;
        if (head.empty()) continue;
        // At-rules hold either rules (@media, @keyframes) or declarations (@font-face).
        const bool nested = head.starts_with('@') && holdsBlock(*body);
        kept += std::string(head) + "{" + (nested ? wellFormedStyleSheet(*body) : declarations(*body)) + "}\n";
    }
    return kept;
}

}  // namespace qv::SVGCodeExporter::internal
