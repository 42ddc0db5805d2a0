#pragma once
// The page's messages to the host, read from what the page posts on its channel. Only the four
// known shapes are accepted; anything else is dropped without a trace.

#include <optional>
#include <variant>

#include <QJsonValue>

#include "engine/vec_bridge/normalized_rect.h"

namespace qv::app {

struct ZoomMessage {
    double factor = 1;
};
// Already clamped into the canvas and large enough to re-trace.
struct RegionSelectedMessage {
    NormalizedRect region;
};
struct RegionModeMessage {
    bool enabled = false;
};
struct RegionTooSmallMessage {};

using CanvasMessage = std::variant<ZoomMessage, RegionSelectedMessage, RegionModeMessage, RegionTooSmallMessage>;

std::optional<CanvasMessage> parseCanvasMessage(const QJsonValue& body);

// The zoom step for one increment of a pinch: e^m clamped to the page's own step range, or
// nothing when the step is too small to show.
std::optional<double> pinchZoomFactor(double magnificationIncrement);

}  // namespace qv::app
