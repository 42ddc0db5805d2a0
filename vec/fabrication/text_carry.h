#pragma once
// Live text carried over into a rebuilt document as its own markup, placed where the input
// drew it: the rebuilt drawing has every transform applied and a view box at 0 0, the markup
// has neither.

#include <optional>
#include <string>
#include <vector>

#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

// Each text source of the facts inside one `g` per transformed ancestor, outermost first,
// each carrying that ancestor's `transform` attribute unchanged; first a `defs` with what the
// texts refer to, when they refer to anything drawn only by reference.
std::vector<std::string> text_sources_in_place(const SvgXmlFacts& facts);

// The markup to write after the shapes of a document of width W and height H: the sources
// unchanged when the view box is absent or maps onto the document one to one, otherwise
// inside a `g` with the id "preserved-text" whose transform maps the view box like the
// drawing. Nothing for no sources.
std::vector<std::string> normalize_rewrite_root(const std::vector<std::string>& sources,
                                                const std::optional<ViewBox>& view_box, double W, double H);

}  // namespace qv::fabrication
