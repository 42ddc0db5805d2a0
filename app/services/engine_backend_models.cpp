// The engine backend's model management: the checkpoints' status, the precision switch and the
// deletion of cached weights on the model worker (they wait for the model while it decodes), and
// the streamed checkpoint download on a worker of its own.

#include <cstdio>
#include <functional>

#include "app/services/engine_backend_support.h"
#include "app/services/engine_record_mapping.h"
#include "app/services/native_studio_engine_backend.h"
#include "app/services/worker_call.h"
#include "model/checkpoint/checkpoint_download.h"
#include "model/checkpoint/hub_checkpoint_cache.h"
#include "model/checkpoint/precision_catalogue.h"

namespace qv::app {
namespace {

// A download also needs room for its partial file and the cache's bookkeeping.
constexpr double kDownloadHeadroomGB = 1;

// Refuses a checkpoint that does not fit, when the free space is known at all.
void checkFreeSpace(model::MLXModelPrecision precision, double freeGB) {
    const double needGB = model::approxSizeGB(precision) + kDownloadHeadroomGB;
    if (freeGB <= 0 || freeGB >= needGB)
        return;
    char message[160];
    std::snprintf(message, sizeof message, "Not enough free disk space (%.1f GB available; %s needs ~%.1f GB).",
                  freeGB, model::capitalName(precision).c_str(), needGB);
    throw EngineError(message);
}

// The status as the studio shows it, its free space the one downloads are refused on, so that
// the settings' disk warning and the refusal agree.
ModelsStatusDTO statusOf(const model::ModelsStatusSnapshot& snapshot, const std::function<double()>& freeSpace) {
    ModelsStatusDTO status = EngineRecords::mapModelsStatus(snapshot);
    if (freeSpace)
        status.freeDiskGb = freeSpace();
    return status;
}

}  // namespace

bool NativeStudioEngineBackend::isQ8CachedSync() const {
    return model::HubCheckpointManager::resolveCachedSnapshot(model::MLXModelPrecision::q8).has_value();
}

std::filesystem::path NativeStudioEngineBackend::cacheDirectoryURL(const std::string& precision) const {
    return model::HubCheckpointManager::cacheDirectoryURL(EngineSupport::lenientPrecision(precision));
}

QFuture<ModelsStatusDTO> NativeStudioEngineBackend::modelsStatus() {
    return callOnWorker(
        this, modelWorker_, {},
        [actor = engine_.decoder()->actor(), freeSpace = config_.freeDiskSpaceGB](std::stop_token) {
            return statusOf(actor->modelsStatusSnapshot(), freeSpace);
        },
        [this](ModelsStatusDTO status) {
            refreshReadyState(status);
            return status;
        });
}

QFuture<ModelsStatusDTO> NativeStudioEngineBackend::switchModelPrecision(const std::string& precisionText) {
    struct Switched {
        ModelsStatusDTO status;
        bool downloaded = false;
    };
    return callOnWorker(
        this, modelWorker_, {},
        [actor = engine_.decoder()->actor(), precisionText, freeSpace = config_.freeDiskSpaceGB](std::stop_token) {
            const model::MLXModelPrecision precision = EngineSupport::checkedPrecision(precisionText);
            ModelsStatusDTO status = statusOf(actor->switchPrecision(precision), freeSpace);
            return Switched{std::move(status),
                            model::HubCheckpointManager::resolveCachedSnapshot(precision).has_value()};
        },
        [this](Switched switched) {
            // The footer never reads ready while the bridge is down or stopped.
            if (state_.isReady())
                setState(EngineState::ready(switched.status.modelLoaded, switched.status.activePrecision,
                                            switched.downloaded));
            return switched.status;
        });
}

QFuture<ModelsStatusDTO> NativeStudioEngineBackend::deleteModelWeights(const std::string& precisionText) {
    return callOnWorker(
        this, modelWorker_, {},
        [actor = engine_.decoder()->actor(), precisionText, freeSpace = config_.freeDiskSpaceGB](std::stop_token) {
            const model::MLXModelPrecision precision = EngineSupport::checkedPrecision(precisionText);
            if (actor->currentPrecision() == precision)
                actor->unload();
            model::HubCheckpointManager::deleteCachedWeights(precision);
            return statusOf(actor->modelsStatusSnapshot(), freeSpace);
        },
        [this](ModelsStatusDTO status) {
            refreshReadyState(status);
            return status;
        });
}

QFuture<void> NativeStudioEngineBackend::downloadModelStream(const std::string& precisionText,
                                                             ModelDownloadEventCallback onEvent,
                                                             std::stop_token stop) {
    auto send = [this, onEvent = std::move(onEvent), stop](ModelDownloadStreamEvent event) {
        postTo(this, [onEvent, event = std::move(event), stop] {
            if (onEvent && !stop.stop_requested())
                onEvent(event);
        });
    };
    return callOnWorker(
        this, downloadWorker_, stop,
        [precisionText, send, hub = config_.hubSession, freeSpace = config_.freeDiskSpaceGB,
         actor = engine_.decoder()->actor()](std::stop_token work) {
            // Refusals come before any event and any request.
            const model::MLXModelPrecision precision = EngineSupport::checkedPrecision(precisionText);
            checkFreeSpace(precision, freeSpace ? freeSpace() : model::HubCheckpointManager::freeDiskSpaceGB());
            send(ModelDownloadStage{"Starting " + model::capitalName(precision) + " checkpoint download..."});
            const model::HubSession session(hub);
            model::HubCheckpointManager::download(
                precision, session,
                [&send](const model::CheckpointDownloadProgress& progress) {
                    send(ModelDownloadProgress{EngineRecords::mapDownloadProgress(progress)});
                },
                work);
            send(ModelDownloadComplete{statusOf(actor->modelsStatusSnapshot(), freeSpace)});
        });
}

}  // namespace qv::app
