/*
 * Adds a view box to SVG text. insert_view_box finds the first "<svg" and the next '>' after it.
 * It returns the text unchanged when either is missing, or when mentions_view_box finds "viewbox="
 * in that span in any letter case. Otherwise it splices a viewBox of 0 0 width height directly
 * before the '>'.
 */
#include "vec/view_box.h"

#include <algorithm>
#include <string_view>

namespace qv::vec {
namespace {

bool mentions_view_box(std::string_view start_tag) {
    constexpr std::string_view kNeedle = "viewbox=";
    // Folds only ASCII capitals; the needle is already lower case, so only the tag's characters
    // need folding.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const auto found = std::search(start_tag.begin(), start_tag.end(), kNeedle.begin(), kNeedle.end(),
                                   [&](char a, char b) { return lower(a) == b; });
    return found != start_tag.end();
}

}  // namespace

std::string insert_view_box(std::string svg, uint32_t width, uint32_t height) {
    const size_t tag_start = svg.find("<svg");
    if (tag_start == std::string::npos)
        return svg;
    const size_t tag_end = svg.find('>', tag_start);
    if (tag_end == std::string::npos)
        return svg;
    if (mentions_view_box(std::string_view(svg).substr(tag_start, tag_end - tag_start)))
        return svg;

    const std::string attribute =
        " viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\"";
    std::string result;
    result.reserve(svg.size() + attribute.size());
    // For "<svg>" tag_end is 4, giving "<svg", then the attribute, then ">" and the rest.
    result.append(svg, 0, tag_end).append(attribute).append(svg, tag_end, std::string::npos);
    return result;
}

}  // namespace qv::vec
