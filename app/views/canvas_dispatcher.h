#pragma once
// The host's change tracking: it keeps the latest inputs as pending payloads and, once the page
// has loaded, sends the page only what differs from what it last received, as script statements.

#include <functional>
#include <optional>
#include <string>

#include "app/views/canvas_payloads.h"

namespace qv::app {

class CanvasDispatcher {
  public:
    using ScriptSink = std::function<void(const std::string& statement)>;

    explicit CanvasDispatcher(ScriptSink sink);

    // Takes the inputs as pending values; flushes at once when the page has loaded.
    void update(const CanvasInputs& inputs);
    // The page's functions exist from now on; everything pending is sent.
    void pageLoaded();
    // The page is gone (its renderer died): nothing is sent until it has loaded again, and then
    // everything, as to a page that never received anything.
    void pageLost();
    // Sends assets, state and highlight, in that order, where they changed.
    void flush();

    bool isLoaded() const { return isLoaded_; }

  private:
    bool flushAssets();
    void flushState();
    void flushHighlight(bool assetsSent);

    ScriptSink sink_;
    bool isLoaded_ = false;
    std::optional<std::string> lastRawSvgText_;
    std::string encodedSvgB64_;
    std::optional<AssetsPayload> pendingAssets_, lastDispatchedAssets_;
    std::optional<ViewStatePayload> pendingState_, lastDispatchedState_;
    std::optional<std::string> pendingHighlight_;
    // Nothing is highlighted before the first flush; this marker differs from every layer id
    // and from none, so the first flush always sends the highlight.
    static constexpr const char* kBeforeFirstHighlight = "__INIT__";
    std::optional<std::string> lastHighlight_ = std::string(kBeforeFirstHighlight);
};

}  // namespace qv::app
