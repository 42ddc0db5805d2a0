// The engine backend's conversion: one image through the engine root's pipeline on the conversion
// worker, progress relayed to the GUI thread, the job kept for later edits and handed to the
// bridge, the result in the studio's records.

#include "app/services/engine_backend_support.h"
#include "app/services/engine_record_mapping.h"
#include "app/services/native_studio_engine_backend.h"
#include "app/services/worker_call.h"
#include "engine/pipeline/bridge_payload.h"
#include "services/bridge/local_bridge_server.h"
#include "services/bridge/random_ids.h"

namespace qv::app {
namespace {

// What the worker hands back: the job to keep, and the result as the bridge would send it, or
// the error of making that record (the job is kept all the same).
struct Converted {
    std::string jobID;
    StoredJob job;
    std::optional<BridgeCompletePayload> payload;
    std::exception_ptr serializationError;
};

}  // namespace

QFuture<CompleteResultDTO> NativeStudioEngineBackend::convert(const std::filesystem::path& imageURL, TraceMode mode,
                                                              bool colorSnap, std::optional<bool> stripBackground,
                                                              std::int64_t maxTokens,
                                                              NativePipelineProgressCallback onProgress,
                                                              std::stop_token stop) {
    const NativeTraceRequest request(imageURL, EngineSupport::nativeTraceMode(mode), colorSnap, stripBackground,
                                     maxTokens);
    NativePipelineProgressCallback relay;
    if (onProgress) {
        relay = [this, onProgress = std::move(onProgress), stop](const NativePipelineProgress& event) {
            postTo(this, [onProgress, event, stop] {
                if (!stop.stop_requested())
                    onProgress(event);
            });
        };
    }
    return callOnWorker(
        this, conversionWorker_, stop,
        [this, request, relay](std::stop_token workStop) {
            NativePipelineResult result = engine_.run(request, relay, workStop);
            Converted converted{RandomIds::jobID(),
                                {result.origRGBA, result.geometry.origWidth, result.geometry.origHeight,
                                 result.timelapseSVGs},
                                std::nullopt,
                                nullptr};
            try {
                converted.payload = serializeResult(converted.jobID, result);
            } catch (...) {
                converted.serializationError = std::current_exception();
            }
            return converted;
        },
        [this](Converted converted) {
            if (bridgeServer_)
                bridgeServer_->registerExternalJob(converted.jobID, converted.job.origRGBA,
                                                   converted.job.timelapseSVGs);
            {
                std::lock_guard lock(jobsLock_);
                jobs_.rememberJob(converted.jobID, std::move(converted.job));
            }
            // The run may have loaded the model, which the footer then shows; a bridge that is
            // down or stopped stays so.
            if (state_.isReady())
                setState(readyStateFromModel());
            if (converted.serializationError)
                std::rethrow_exception(converted.serializationError);
            return EngineRecords::mapCompletePayload(*converted.payload);
        });
}

}  // namespace qv::app
