// The per-file step: settle, digest, skip test, folder, conversion, files; the results are
// committed to the run state by the run itself, in file order.
#include <string_view>

#include "services/batch/batch_discovery.h"
#include "services/batch/batch_run_p.h"
#include "services/batch/daemon_delegation.h"
#include "services/batch/local_item_processing.h"
#include "services/batch/output_stager.h"
#include "engine/conversion/conversion_finishing.h"
#include "base/encoding/sha256.h"
#include "base/encoding/utc_timestamp.h"

namespace qv::BatchRunner {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point started) {
    return std::chrono::duration<double>(Clock::now() - started).count();
}

std::vector<std::string> pathsOf(const std::vector<fs::path>& paths) {
    std::vector<std::string> texts;
    for (const fs::path& path : paths)
        texts.push_back(path.string());
    return texts;
}

// What a conversion produced, wherever it ran.
struct Conversion {
    std::vector<RenderedArtifact> artifacts;
    NativeAccuracyMetrics metrics;
    std::string winnerName;
    std::string modeUsed;
    bool fallbackUsed = false;
    // Whether the bridge produced this conversion; it is copied into both the item and its event.
    bool viaDaemon = false;
};

// The bridge's artifacts in the job's format order; a format it did not deliver in a form this
// client reads is rendered here from the answer's SVG.
std::vector<RenderedArtifact> artifactsFromBridge(const BridgeBatchItemResponse& answer, const std::string& stem,
                                                  const BatchJobOptions& options) {
    // Each format keeps one slot in job order, so the outputs can be reassembled in that order
    // once the missing ones are rendered together.
    std::vector<std::optional<RenderedArtifact>> delivered;
    std::vector<BatchOutputFormat> missing;
    for (const BatchOutputFormat format : options.conversion.formats) {
        delivered.push_back(deliveredArtifact(answer, format, stem));
        if (!delivered.back())
            missing.push_back(format);
    }
    std::vector<RenderedArtifact> renderedHere;
    // All missing formats are rendered in one call. For example, with formats svg, png and pdf,
    // where the bridge delivered svg and pdf, only png is rendered here and is slotted back
    // between them.
    if (!missing.empty())
        renderedHere = ConversionFinishing::renderOutputs(answer.svgText, stem, answer.origWidth, answer.origHeight, missing,
                                                         options.conversion);
    std::vector<RenderedArtifact> artifacts;
    std::size_t next = 0;
    for (auto& artifact : delivered)
        artifacts.push_back(artifact ? std::move(*artifact) : std::move(renderedHere.at(next++)));
    return artifacts;
}

Conversion fromBridge(const BridgeBatchItemResponse& answer, const BatchDiscoveredFile& file,
                      const BatchJobOptions& options) {
    // The trailing true marks the conversion as the bridge's.
    return {artifactsFromBridge(answer, file.stem, options), answer.metrics, answer.winnerName, answer.modeUsed,
            answer.fallbackUsed, true};
}

Conversion fromLocal(LocalItemOutcome outcome) {
    return {std::move(outcome.artifacts), outcome.metrics, std::move(outcome.winnerName), std::move(outcome.modeUsed),
            outcome.fallbackUsed, false};
}

void fail(ItemResult& result, const BatchDiscoveredFile& file, const std::string& digest, Clock::time_point started,
          const std::string& message) {
    const double elapsed = secondsSince(started);
    // An empty digest, from a file that could not be hashed, is recorded as no digest at all.
    result.item = {file.inputURL.string(), file.relativePath, "failed", digest.empty() ? std::nullopt : std::optional(digest),
                   {}, {}, {}, {}, {}, false, false, elapsed, {}, message};
    result.event = {"file", file.relativePath, "failed", {}, {}, {}, {}, false, false, elapsed, {}, message};
    // A failed file carries no cache record, so the failure writes no digest entry.
    result.cacheRecord.reset();
}

}  // namespace

ItemResult BatchRun::handleItem(const BatchDiscoveredFile& file, const std::optional<BatchCacheRecord>& cached) {
    ItemResult result;
    result.inputPath = file.inputURL.string();
    // Settle: a watched file still being copied is left for a later cycle rather than converted
    // half-written.
    if (options_.watch &&
        !waitForFileStability(file.inputURL, options_.stabilityDelayMs, signals_.cancellation)) {
        // The result carries only the input path and this kind: no item, event or cache record.
        result.kind = ItemResult::Kind::leftForLater;
        return result;
    }
    const Clock::time_point started = Clock::now();
    std::string digest;
    try {
        // Hashing reads the whole file. When it cannot, the digest stays empty and the
        // size-and-time fingerprint is what shows later whether the file changed.
        digest = Sha256::fileHex(file.inputURL);
    } catch (const std::exception&) {
        result.seen.fingerprint = fingerprint(file.inputURL);
    }
    result.seen.digest = digest;
    // A conflicting file fails here, before any folder or output is made, with the reason stored
    // in outputConflicts_.
    if (const auto conflict = outputConflicts_.find(file.relativePath); conflict != outputConflicts_.end()) {
        fail(result, file, digest, started, conflict->second);
        return result;
    }

    // Skip test: the cache's digest matches and the first output is still there.
    const std::vector<fs::path> outputs = resolvedOutputURLs(file, options_);
    std::error_code error;
    // The error_code form makes an unreadable path count as a missing output instead of throwing.
    const bool primaryExists = !outputs.empty() && fs::exists(outputs.front(), error);
    // All the conditions must hold. An empty digest or a changed one always converts again. For
    // example, a matching sha256 whose first output was deleted is converted again.
    if (options_.skipExisting && !digest.empty() && cached && cached->sha256 == digest && primaryExists) {
        const std::vector<std::string> planned = pathsOf(outputs);
        result.item = {result.inputPath, file.relativePath, "skipped", digest, cached->ssim, cached->edgeIoU,
                       cached->composite, cached->winnerName, cached->modeUsed, cached->fallbackUsed, false, 0.0,
                       planned, {}};
        result.event = {"file", file.relativePath, "skipped", cached->ssim, cached->edgeIoU, cached->composite,
                        cached->modeUsed, cached->fallbackUsed, false, 0.0, planned, {}};
        return result;
    }
    try {
        // Any exception from folder creation, the conversion or the writes becomes a failed item
        // carrying its message.
        convertItem(file, digest, started, result);
    } catch (const std::exception& failure) {
        fail(result, file, digest, started, failure.what());
    }
    return result;
}

void BatchRun::convertItem(const BatchDiscoveredFile& file, const std::string& digest, Clock::time_point started,
                           ItemResult& result) {
    const fs::path folder = outputFolder(file, options_);
    // Throws when the folder cannot be made, which handleItem records as a failed file.
    fs::create_directories(folder);

    // Through the bridge while it answers; its first failure moves this file and every later one
    // in-process. A cancelled request is the run ending, not the bridge failing.
    std::optional<Conversion> conversion;
    if (daemonInfo_) {
        try {
            conversion = fromBridge(dispatchViaDaemon(*daemonInfo_, file, options_, signals_.cancellation), file,
                                    options_);
        } catch (const NativeRunCancelled&) {
            throw;
        } catch (const std::exception&) {
            // The failure is only flagged here; this file then falls through to the local engine
            // below.
            result.bridgeFailed = true;
        }
    }
    // The stager exists before the local conversion, so that conversion's renderer can stage each
    // output as it appears. Bridge artifacts are all staged at commit.
    OutputStager outputs(folder);
    if (!conversion) {
        const auto engine = localEngine();
        conversion = fromLocal(processLocally(
            file, options_, *engine, signals_.cancellation,
            [&](const std::string& filename, const std::vector<std::uint8_t>& data) { outputs.stage(filename, data); }));
    }
    // commit stages whatever is still unstaged, including every bridge artifact, and then puts all
    // outputs in place. A failure throws before any cache record or item is set.
    const std::vector<std::string> written = outputs.commit(conversion->artifacts);

    const double elapsed = secondsSince(started);
    const NativeAccuracyMetrics& m = conversion->metrics;
    // A file without a digest gets no cache record; it could never pass the skip test anyway.
    if (!digest.empty())
        result.cacheRecord = BatchCacheRecord{digest, written, m.ssim, m.edgeIoU, m.composite, conversion->winnerName,
                                              conversion->modeUsed, conversion->fallbackUsed, UTCTimestamp::now()};
    result.item = {result.inputPath, file.relativePath, "processed", digest, m.ssim, m.edgeIoU, m.composite,
                   conversion->winnerName, conversion->modeUsed, conversion->fallbackUsed, conversion->viaDaemon,
                   elapsed, written, {}};
    result.event = {"file", file.relativePath, "processed", m.ssim, m.edgeIoU, m.composite, conversion->modeUsed,
                    conversion->fallbackUsed, conversion->viaDaemon, elapsed, written, {}};
}

std::shared_ptr<NativeVectorizationEngine> BatchRun::localEngine() {
    // Built on first need and kept; a factory that throws is asked again by the next file.
    std::lock_guard guard(engineLock_);
    if (!localEngine_) {
        // The factory runs under engineLock_, so files handled at once share one engine. A null
        // result throws and leaves localEngine_ empty, so the next file tries again.
        localEngine_ = engineFactory_();
        if (!localEngine_)
            throw std::runtime_error("The conversion engine could not be created.");
    }
    return localEngine_;
}

}  // namespace qv::BatchRunner
