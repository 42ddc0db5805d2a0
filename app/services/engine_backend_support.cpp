/*
 * Turns precision text into the model's precision, either leniently (bf16 in any letter case,
 * everything else q8) or strictly (throwing on unknown text), checks the hub cache for a
 * precision's checkpoint, and maps a studio trace mode onto the engine's.
 */
#include "app/services/engine_backend_support.h"

#include "base/strings/strings.h"
#include "engine/root/engine.h"
#include "model/checkpoint/hub_checkpoint_cache.h"

namespace qv::app::EngineSupport {

model::MLXModelPrecision lenientPrecision(const std::string& text) {
    return strings::toLower(text) == "bf16" ? model::MLXModelPrecision::bf16 : model::MLXModelPrecision::q8;
}

model::MLXModelPrecision checkedPrecision(const std::string& text) {
    const std::optional<model::MLXModelPrecision> precision = model::precisionFromRawValue(strings::toLower(text));
    if (!precision)
        throw EngineError("Unsupported precision '" + text + "'.");
    return *precision;
}

bool isPrecisionDownloaded(const std::string& precisionText) {
    return model::HubCheckpointManager::resolveCachedSnapshot(lenientPrecision(precisionText)).has_value();
}

NativeTraceMode nativeTraceMode(TraceMode mode) {
    switch (mode) {
        case TraceMode::automatic:
            return NativeTraceMode::automatic;
        case TraceMode::fast:
            return NativeTraceMode::fast;
        case TraceMode::accurate:
            return NativeTraceMode::accurate;
        case TraceMode::facetor:
            // facetor leaves the switch and takes the return below, which also catches any value
            // outside the listed cases.
            break;
    }
    return NativeTraceMode::facetor;
}

}  // namespace qv::app::EngineSupport
