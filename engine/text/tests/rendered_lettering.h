#pragma once
// Lettering drawn by our own renderer: the images text recognition and font matching are tested on.

#include <optional>
#include <string>

#include "base/imaging/rgba_image.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::testing_support {

// One text element on a width x height canvas; an absent background leaves it transparent.
inline std::string letteringSVG(const std::string& text, int width, int height, double x, double y, double size,
                                const std::string& family, int weight, const std::string& fill,
                                const std::string& extra = "") {
    const std::string w = std::to_string(width), h = std::to_string(height);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
           " " + h + "\"><text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" font-family=\"" +
           family + "\" font-size=\"" + std::to_string(size) + "\" font-weight=\"" + std::to_string(weight) +
           "\" fill=\"" + fill + "\" " + extra + ">" + text + "</text></svg>";
}

inline RGBAImage render(const std::string& svg, int width, int height, const std::optional<std::string>& background) {
    RenderedRGBA rendered = FerroxVecBridge::renderSVGRGBA(svg, width, height, background, false);
    return {std::move(rendered.pixels), rendered.width, rendered.height};
}

}  // namespace qv::testing_support
