/*
 * Scans markup without a full parser. scan_tags walks each '<', skips comments, CDATA, processing
 * instructions and declarations, and reports every other tag's name, extent and closing or empty
 * flag. find_attribute then rereads one reported tag for a quoted attribute. Both work on offsets
 * into the same string_view, so a ScannedTag is only meaningful with the text it came from.
 */
#include "vec/fabrication/markup_scan.h"

#include <algorithm>
#include <cctype>

namespace qv::fabrication {
namespace {

// Bytes at or above 0x80 count as name characters, so UTF-8 names are taken whole.
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void scan_tags(std::string_view s, const std::function<void(const ScannedTag&)>& visit) {
    std::size_t i = 0;
    while ((i = s.find('<', i)) != std::string_view::npos) {
        // An unterminated comment or section jumps to the end of the text, which ends the scan.
        auto skip_to = [&](std::string_view terminator) {
            const auto end = s.find(terminator, i);
            i = end == std::string_view::npos ? s.size() : end + terminator.size();
        };
        if (s.substr(i, 4) == "<!--") { skip_to("-->"); continue; }
        if (s.substr(i, 9) == "<![CDATA[") { skip_to("]]>"); continue; }
        if (s.substr(i, 2) == "<?") { skip_to("?>"); continue; }
        // This must come after the "<!--" and CDATA checks, or a '>' inside them would end the
        // skip early.
        if (s.substr(i, 2) == "<!") { skip_to(">"); continue; }
        ScannedTag tag;
        tag.start = i;
        tag.closing = i + 1 < s.size() && s[i + 1] == '/';
        const std::size_t name_start = i + (tag.closing ? 2 : 1);
        tag.name_end = name_start;
        while (tag.name_end < s.size() && is_name_char(s[tag.name_end])) ++tag.name_end;
        tag.name = s.substr(name_start, tag.name_end - name_start);
        // the tag's end, honouring quoted attribute values
        std::size_t j = tag.name_end;
        char quote = 0;
        // A '>' inside a quoted value does not end the tag.
        for (; j < s.size(); ++j) {
            if (quote) {
                if (s[j] == quote) quote = 0;
            } else if (s[j] == '"' || s[j] == '\'') {
                quote = s[j];
            } else if (s[j] == '>') {
                break;
            }
        }
        // An unterminated tag runs to the end of the text; otherwise end is one past its '>'.
        tag.end = std::min(j + 1, s.size());
        // An unterminated tag (j equal to the size) is never marked empty.
        tag.empty = !tag.closing && j > 0 && j < s.size() && s[j - 1] == '/';
        visit(tag);
        // Scanning resumes after the tag, so its attribute text is not searched for '<'.
        i = tag.end;
    }
}

std::optional<AttributeValue> find_attribute(std::string_view s, const ScannedTag& tag, std::string_view name) {
    std::size_t i = tag.name_end;
    while (i < tag.end) {
        while (i < tag.end && is_space(s[i])) ++i;
        const std::size_t name_start = i;
        while (i < tag.end && is_name_char(s[i])) ++i;
        if (i == name_start) return std::nullopt;  // '/' or '>': no more attributes
        const std::string_view found = s.substr(name_start, i - name_start);
        while (i < tag.end && is_space(s[i])) ++i;
        // An attribute without '=' ends the search, so attributes after it are never seen.
        if (i >= tag.end || s[i] != '=') return std::nullopt;
        ++i;
        while (i < tag.end && is_space(s[i])) ++i;
        if (i >= tag.end || (s[i] != '"' && s[i] != '\'')) return std::nullopt;
        const char quote = s[i];
        const std::size_t value_end = s.find(quote, i + 1);
        if (value_end == std::string_view::npos || value_end >= tag.end) return std::nullopt;
        // The first matching name wins; the offsets exclude the quotes.
        if (found == name) return AttributeValue{i + 1, value_end, quote};
        i = value_end + 1;
    }
    return std::nullopt;
}

}  // namespace qv::fabrication
