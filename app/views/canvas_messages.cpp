/*
 * Turns what the canvas page posts into typed messages, and pinch magnification into zoom steps.
 * parseCanvasMessage requires an object with a string "type" and branches on it. Each shape checks
 * its own fields, and any mismatch yields nothing rather than a partial message. pinchZoomFactor
 * stands apart from the parser and shares only the page's step bounds.
 */
#include "app/views/canvas_messages.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonObject>

namespace qv::app {
namespace {

// The page clamps wheel steps to this range; pinches follow the same bounds.
constexpr double kMinZoomStep = 0.75;
constexpr double kMaxZoomStep = 1.35;
// Steps closer to 1 than this would only jitter the layout.
constexpr double kSmallestZoomStep = 0.001;

// The bbox must be an array of exactly four JSON numbers, so a single string or null drops the
// whole message. Only rectangles that pass isValidRegion are clamped and passed on.
std::optional<CanvasMessage> regionSelected(const QJsonObject& message) {
    const QJsonValue bbox = message.value("bbox");
    if (!bbox.isArray() || bbox.toArray().size() != 4)
        return std::nullopt;
    const QJsonArray numbers = bbox.toArray();
    for (const auto& number : numbers)
        if (!number.isDouble())
            return std::nullopt;
    const NormalizedRect rect{numbers[0].toDouble(), numbers[1].toDouble(), numbers[2].toDouble(),
                              numbers[3].toDouble()};
    if (!rect.isValidRegion())
        return std::nullopt;
    return RegionSelectedMessage{rect.clamped()};
}

}  // namespace

std::optional<CanvasMessage> parseCanvasMessage(const QJsonValue& body) {
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject message = body.toObject();
    const QJsonValue type = message.value("type");
    if (!type.isString())
        return std::nullopt;
    const QString kind = type.toString();
    if (kind == "zoom") {
        const QJsonValue factor = message.value("factor");
        if (!factor.isDouble())
            return std::nullopt;
        return ZoomMessage{factor.toDouble()};
    }
    if (kind == "regionSelected")
        return regionSelected(message);
    if (kind == "regionMode") {
        const QJsonValue enabled = message.value("enabled");
        // A missing or non-boolean "enabled" reads as false, so regionMode always yields a
        // message.
        return RegionModeMessage{enabled.isBool() && enabled.toBool()};
    }
    if (kind == "regionTooSmall")
        return RegionTooSmallMessage{};
    return std::nullopt;
}

std::optional<double> pinchZoomFactor(double magnificationIncrement) {
    const double factor = std::clamp(std::exp(magnificationIncrement), kMinZoomStep, kMaxZoomStep);
    // Example: m = 0.1 gives about 1.105 and is kept; m = 0.5 gives 1.649, clamped to 1.35; m =
    // 0.0005 gives about 1.0005, too close to 1. The negated test also turns NaN into nothing.
    if (!(std::fabs(factor - 1.0) > kSmallestZoomStep))
        return std::nullopt;
    return factor;
}

}  // namespace qv::app
