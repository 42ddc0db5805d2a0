#include "app/views/canvas_dispatcher.h"

#include <nlohmann/json.hpp>

#include "base/encoding/base64.h"

namespace qv::app {
namespace {

// Compact JSON; text that is not UTF-8 cannot be sent and gives no statement.
std::optional<std::string> statementCalling(const char* function, const nlohmann::json& argument) {
    try {
        return std::string("window.") + function + "(" + argument.dump() + ");";
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::string base64OfText(const std::string& text) {
    return Base64::encode(std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace

CanvasDispatcher::CanvasDispatcher(ScriptSink sink) : sink_(std::move(sink)) {}

void CanvasDispatcher::update(const CanvasInputs& inputs) {
    if (inputs.svgText != lastRawSvgText_) {
        lastRawSvgText_ = inputs.svgText;
        encodedSvgB64_ = inputs.svgText ? base64OfText(*inputs.svgText) : std::string();
    }
    pendingAssets_ = makeAssetsPayload(inputs, encodedSvgB64_);
    pendingState_ = makeViewStatePayload(inputs);
    pendingHighlight_ = inputs.highlightedLayerId;
    if (isLoaded_)
        flush();
}

void CanvasDispatcher::pageLoaded() {
    isLoaded_ = true;
    flush();
}

void CanvasDispatcher::pageLost() {
    isLoaded_ = false;
    lastDispatchedAssets_.reset();
    lastDispatchedState_.reset();
    lastHighlight_ = std::string(kBeforeFirstHighlight);
}

void CanvasDispatcher::flush() {
    const bool assetsSent = flushAssets();
    flushState();
    flushHighlight(assetsSent);
}

// An assets payload counts as sent only once it reached the page: one that cannot be encoded
// stays pending and is tried again at the next flush.
bool CanvasDispatcher::flushAssets() {
    if (!pendingAssets_ || pendingAssets_ == lastDispatchedAssets_)
        return false;
    const auto statement = statementCalling("quorvelSetAssets", *pendingAssets_);
    if (!statement)
        return false;
    lastDispatchedAssets_ = pendingAssets_;
    sink_(*statement);
    return true;
}

void CanvasDispatcher::flushState() {
    if (!pendingState_ || pendingState_ == lastDispatchedState_)
        return;
    lastDispatchedState_ = pendingState_;
    if (const auto statement = statementCalling("quorvelSetState", *pendingState_))
        sink_(*statement);
}

// A re-mounted SVG carries no highlight styling, so sent assets force the highlight again.
void CanvasDispatcher::flushHighlight(bool assetsSent) {
    if (!assetsSent && pendingHighlight_ == lastHighlight_)
        return;
    lastHighlight_ = pendingHighlight_;
    const nlohmann::json argument = pendingHighlight_ ? nlohmann::json(*pendingHighlight_) : nlohmann::json(nullptr);
    if (const auto statement = statementCalling("quorvelHighlightLayer", argument))
        sink_(*statement);
}

}  // namespace qv::app
