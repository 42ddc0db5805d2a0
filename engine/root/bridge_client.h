#pragma once
// A running bridge that whole conversions are handed to, so that its warm model does the work.
// The engine root holds one when the face wants bridges used; how a bridge is found and spoken to
// is the services' business (services/batch/discovered_bridge_client.h).

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "engine/conversion/conversion_finishing.h"
#include "engine/conversion/conversion_options.h"

namespace qv {

class BridgeClient {
  public:
    virtual ~BridgeClient() = default;

    // The image converted and finished by a bridge that runs, serves the options' precision (any
    // precision in facetor mode) and answers; nothing otherwise, every give-up silent. What the
    // answer holds of the options' outputs is the implementation's to say.
    virtual std::optional<ConversionFinishing::FinishedConversion> convert(const std::filesystem::path& image,
                                                                           const std::string& stem,
                                                                           const ConversionOptions& options,
                                                                           std::stop_token stop) = 0;
};

}  // namespace qv
