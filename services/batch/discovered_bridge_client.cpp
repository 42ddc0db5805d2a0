/*
 * Converts one image through the bridge that the discovery file names. A fresh health probe first
 * decides whether the bridge is there and serves these options. The image then goes out as one
 * batch-item request, and the answer is copied into a finished conversion. Any refusal or failed
 * request yields nothing rather than an error, so the caller can convert the image some other way.
 */
#include "services/batch/discovered_bridge_client.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "engine/conversion/batch_item_body.h"
#include "services/batch/daemon_delegation.h"

namespace qv {

std::optional<ConversionFinishing::FinishedConversion> DiscoveredBridgeClient::convert(
    const std::filesystem::path& image, const std::string& stem, const ConversionOptions& options,
    std::stop_token stop) {
    // The bridge is probed again for every image, so one that has stopped since the last image is
    // not used.
    const auto status = BatchRunner::probeDaemon(bridgeFile_);
    if (!status || !BatchRunner::bridgeServes(*status, options))
        return std::nullopt;
    const std::string body = BatchItemBody::encode(std::filesystem::absolute(image), stem, options).dump();
    try {
        const BridgeBatchItemResponse answer =
            BatchRunner::postBatchItem(status->info, body, std::move(stop));
        ConversionFinishing::FinishedConversion finished;
        finished.svg = answer.svgText;
        finished.winnerSVG = answer.svgText;
        finished.winnerName = answer.winnerName;
        finished.modeUsed = answer.modeUsed;
        finished.metrics = answer.metrics;
        finished.fallbackUsed = answer.fallbackUsed;
        for (const BatchOutputFormat format : options.formats)
            if (auto artifact = BatchRunner::deliveredArtifact(answer, format, stem))
                finished.artifacts.push_back(std::move(*artifact));
        return finished;
    } catch (const std::exception&) {
        // A transport error, a status other than 200, or an answer that does not decode all read
        // as no conversion here.
        return std::nullopt;
    }
}

}  // namespace qv
