#pragma once

#include <string>

#include "base/imaging/image_codec.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

// HELLO in Liberation Sans Bold 64 px, dark on a white 512 x 160 canvas, drawn by our renderer.
inline std::string helloPNG() {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"160\" viewBox=\"0 0 512 160\">"
        "<text x=\"64\" y=\"104\" font-family=\"Liberation Sans\" font-weight=\"700\" font-size=\"64\" "
        "fill=\"#141414\">HELLO</text></svg>";
    qv::RenderedRGBA rendered = qv::FerroxVecBridge::renderSVGRGBA(svg, 512, 160, "#ffffff", false);
    const auto png = qv::ImageCodec::encodePNG({std::move(rendered.pixels), rendered.width, rendered.height});
    return {png.begin(), png.end()};
}
