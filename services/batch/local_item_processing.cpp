#include "services/batch/local_item_processing.h"

#include <nlohmann/json.hpp>

#include "base/files/atomic_file.h"
#include "base/files/regular_file.h"
#include "base/imaging/image_codec.h"
#include "engine/conversion/conversion_finishing.h"

namespace qv::BatchRunner {
namespace {

// A record is a few hundred bytes, so this holds several hundred thousand files; a larger file
// is no cache this program wrote and is read as an unreadable one.
constexpr std::size_t kMaxCacheBytes = 128u << 20;

}  // namespace

LocalItemOutcome processLocally(const BatchDiscoveredFile& item, const BatchJobOptions& options,
                                NativeVectorizationEngine& engine, std::stop_token stop,
                                const BatchArtifactRenderer::RenderedArtifactSink& onRendered) {
    const ConversionOptions& conversion = options.conversion;
    const RGBAImage image = ImageCodec::loadStraightRGBA(item.inputURL);
    const NativeTraceRequest request(item.inputURL, conversion.mode, conversion.colorSnap, conversion.stripBackground,
                                     conversion.maxTokens);
    NativeTraceResult result = engine.trace(request, stop);
    // The job's mode is reported as given: "auto" stays "auto".
    ConversionFinishing::FinishedConversion finished = ConversionFinishing::finish(
        {std::move(result.svgText), std::move(result.winnerName), std::string(rawValue(conversion.mode)), result.metrics},
        image, item.stem, conversion, onRendered);
    return {std::move(finished.artifacts), finished.metrics, std::move(finished.winnerName),
            std::move(finished.modeUsed), finished.fallbackUsed};
}

bool saveCache(const BatchCache& cache, const std::filesystem::path& file) {
    // The run made the output folder; one that is gone again is not brought back for the cache.
    std::error_code error;
    if (!std::filesystem::is_directory(file.parent_path(), error))
        return false;
    try {
        Files::writeFileAtomically(file, encodeBatchFile(nlohmann::json(cache)));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

BatchCache loadCache(const std::filesystem::path& file) {
    try {
        return nlohmann::json::parse(Files::readRegularFile(file, kMaxCacheBytes)).get<BatchCache>();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace qv::BatchRunner
