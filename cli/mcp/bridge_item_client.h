#pragma once
// vectorize_image's road through a running bridge: the bridge's warm model converts the image,
// and the colour edit and preset are applied on its side.

#include <optional>

#include "cli/mcp/image_request.h"
#include "model/config/model_precision.h"

namespace qv::MCPTools {

// The bridge's conversion, when a bridge answers its health probe, runs this precision (any
// precision for facetor, which needs no model) and converts the image. Nothing otherwise: no
// bridge, a failing one and an answer that cannot be read all mean converting here, and the
// client never hears of them.
std::optional<ImageConversion> convertThroughBridge(const ImageRequest& request, model::MLXModelPrecision precision);

}  // namespace qv::MCPTools
