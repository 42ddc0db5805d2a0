#pragma once
// Cut-ready preparation: an SVG document rebuilt as closed, filled outlines in a view box that
// starts at 0 0, with the geometry operations the options switch on run in a fixed order.

#include <string>
#include <string_view>

namespace qv::fabrication {

// What the preparation does; a field left out of the caller's record keeps its default here.
struct FabricationOptions {
    bool close_open_paths = true;
    double simplify_tolerance = 0.0;  // document units; 0 or less keeps every path as it is
    bool strip_background = false;
    bool expand_strokes = false;
    bool weld_same_color = false;
    bool knockout_overlaps = false;
    bool normalize_viewbox = true;  // accepted and not consulted: the output always starts at 0 0
    bool outline_text = false;      // when false, live text is carried over as its markup
};

// The cut-ready SVG text. Throws FabricationError with the message of the first failing read
// ("SVG XML parse failed: ..." or "SVG parse failed: ..."); no other step fails.
std::string fabrication_prepare_cut_ready(std::string_view svg_text, const FabricationOptions& options);

}  // namespace qv::fabrication
