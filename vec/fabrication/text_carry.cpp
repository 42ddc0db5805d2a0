/*
 * Turns the copied text sources of SvgXmlFacts into markup for the rebuilt document.
 * text_sources_in_place rewraps each text in its ancestors' transforms and puts the carried
 * references first in one defs. normalize_rewrite_root wraps a list of sources so that view box
 * coordinates land where the rebuilt drawing puts them. Both return pieces of markup to be written
 * in order.
 */
#include "vec/fabrication/text_carry.h"

#include <algorithm>
#include <cmath>

#include "base/encoding/xml_escape.h"
#include "vec/fabrication/shape_writer.h"

namespace qv::fabrication {
namespace {

// Offsets and scales this close to the identity are rounding, not a mapping.
constexpr double kOffsetSlack = 0.001;
constexpr double kScaleSlack = 0.0001;
// Keeps a degenerate view box from dividing by zero.
constexpr double kMinimumViewBoxSide = 0.000001;

}  // namespace

std::vector<std::string> text_sources_in_place(const SvgXmlFacts& facts) {
    std::vector<std::string> placed;
    // One extra slot for the defs that may come first.
    placed.reserve(facts.text_sources.size() + 1);
    if (!facts.text_references.empty()) {
        std::string defs = "<defs>";
        for (const auto& reference : facts.text_references) defs += reference;
        placed.push_back(defs + "</defs>");
    }
    for (size_t i = 0; i < facts.text_sources.size(); ++i) {
        // A text with no recorded transform list is written unwrapped; opening tags go outermost
        // first and the same number of closes follows, so the nesting stays balanced.
        const auto* transforms =
            i < facts.text_ancestor_transforms.size() ? &facts.text_ancestor_transforms[i] : nullptr;
        std::string markup;
        if (transforms)
            for (const auto& transform : *transforms)
                markup += "<g transform=\"" + XmlText::escapeAttribute(transform) + "\">";
        markup += facts.text_sources[i];
        if (transforms)
            for (size_t k = 0; k < transforms->size(); ++k) markup += "</g>";
        placed.push_back(std::move(markup));
    }
    return placed;
}

std::vector<std::string> normalize_rewrite_root(const std::vector<std::string>& sources,
                                                const std::optional<ViewBox>& view_box, double W, double H) {
    if (sources.empty()) return {};
    if (!view_box) return sources;
    // Scales are taken per axis. For example, W 200, H 100 and view box 10 0 100 50 give sx 2, sy
    // 2 and translate -10 0. The translate applies first, taking view box point 110 50 to 100 50
    // and then to 200 100, the document's corner.
    const double sx = W / std::max(view_box->width, kMinimumViewBoxSide);
    const double sy = H / std::max(view_box->height, kMinimumViewBoxSide);
    // Within both slacks the mapping counts as identity and the sources go out unwrapped.
    if (std::fabs(view_box->x) <= kOffsetSlack && std::fabs(view_box->y) <= kOffsetSlack &&
        std::fabs(sx - 1) <= kScaleSlack && std::fabs(sy - 1) <= kScaleSlack)
        return sources;
    std::vector<std::string> out;
    out.reserve(sources.size() + 2);
    out.push_back("<g id=\"preserved-text\" transform=\"scale(" + format_fixed(sx, 6) + " " + format_fixed(sy, 6) +
                  ") translate(" + format_fixed(-view_box->x, 4) + " " + format_fixed(-view_box->y, 4) + ")\">");
    out.insert(out.end(), sources.begin(), sources.end());
    out.push_back("</g>");
    return out;
}

}  // namespace qv::fabrication
