#pragma once
// Small rules the engine backend's operations share: the words for a precision, the engine's
// mode for a studio mode, and whether a checkpoint is cached.

#include <string>

#include "app/model/interface_enums.h"
#include "engine/pipeline/native_engine_protocol.h"
#include "model/config/model_precision.h"

namespace qv::app::EngineSupport {

// "bf16" in any letter case is bf16; every other text q8.
model::MLXModelPrecision lenientPrecision(const std::string& text);
// "q8" or "bf16" in any letter case; any other text throws EngineError
// "Unsupported precision '<text as given>'.".
model::MLXModelPrecision checkedPrecision(const std::string& text);
// The lenient precision's checkpoint is complete in the hub cache.
bool isPrecisionDownloaded(const std::string& precisionText);

NativeTraceMode nativeTraceMode(TraceMode mode);

}  // namespace qv::app::EngineSupport
