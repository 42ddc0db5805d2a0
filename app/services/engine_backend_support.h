#pragma once
// Small rules the engine backend's operations share: the words for a precision, the engine's
// mode for a studio mode, whether a checkpoint is cached, and a future that fails on the next
// turn of the event loop.

#include <exception>
#include <memory>
#include <string>

#include <QFuture>
#include <QObject>
#include <QPromise>

#include "app/model/interface_enums.h"
#include "app/services/worker_call.h"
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

// A future that fails with `error` once the receiver's thread gets to it, as the operations that
// run on workers do: callers never see a future that is already finished.
template <class T>
QFuture<T> failSoon(QObject* receiver, std::exception_ptr error) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    postTo(receiver, [promise, error] {
        promise->setException(error);
        promise->finish();
    });
    return future;
}

}  // namespace qv::app::EngineSupport
