#pragma once
// The bridge client of a face that hands whole conversions to the bridge its discovery file
// names: a health probe for each conversion, then the image as one batch item.

#include <filesystem>

#include "engine/root/bridge_client.h"

namespace qv {

class DiscoveredBridgeClient final : public BridgeClient {
  public:
    explicit DiscoveredBridgeClient(std::filesystem::path bridgeFile) : bridgeFile_(std::move(bridgeFile)) {}

    // The answer's outputs are those of the options' formats it delivered in a readable form; its
    // svg is the answer's own SVG text. The body is encoded before anything is sent, so a body
    // JSON cannot carry ends the conversion instead of passing for a bridge that gave up.
    std::optional<ConversionFinishing::FinishedConversion> convert(const std::filesystem::path& image,
                                                                   const std::string& stem,
                                                                   const ConversionOptions& options,
                                                                   std::stop_token stop) override;

  private:
    const std::filesystem::path bridgeFile_;
};

}  // namespace qv
