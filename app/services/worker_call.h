#pragma once
// How a studio service hands one operation to a worker and answers on the GUI thread: the work
// runs on the worker with a stop token that the caller's token and the worker's shutdown both
// trigger; its value, or its failure, travels back to the receiver's thread, where an optional
// finishing step (bookkeeping that belongs to the GUI thread) turns it into the future's value.
// A stop before or during the work, or before the answer is delivered, fails the future with
// OperationCancelled and skips the finishing step.
//
// The receiver must outlive the worker's tasks: services stop their workers before they go.

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>

#include "app/services/operation_cancelled.h"
#include "app/services/serial_worker.h"
#include "engine/pipeline/native_engine_protocol.h"

namespace qv::app {

// A token triggered by either of two others.
class LinkedStop {
  public:
    LinkedStop(const std::stop_token& first, const std::stop_token& second)
        : first_(first, Requester{&source_}), second_(second, Requester{&source_}) {}
    LinkedStop(const LinkedStop&) = delete;
    LinkedStop& operator=(const LinkedStop&) = delete;

    std::stop_token token() const { return source_.get_token(); }

  private:
    struct Requester {
        std::stop_source* source;
        void operator()() const { source->request_stop(); }
    };
    std::stop_source source_;
    std::stop_callback<Requester> first_;
    std::stop_callback<Requester> second_;
};

// The failure a stopped operation reports, whatever the stop made the work throw.
inline std::exception_ptr failureOf(std::exception_ptr error, const std::stop_token& stop) {
    if (stop.stop_requested())
        return std::make_exception_ptr(OperationCancelled());
    try {
        std::rethrow_exception(error);
    } catch (const NativeRunCancelled&) {
        return std::make_exception_ptr(OperationCancelled());
    } catch (...) {
        return error;
    }
}

// Runs `call` on the receiver's thread, later, unless the receiver is gone by then.
template <class Call>
void postTo(QObject* receiver, Call call) {
    QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}

namespace worker_call_detail {

template <class T>
struct Carried {
    using type = T;
};
template <>
struct Carried<void> {
    using type = std::monostate;
};

// What the finishing step makes of the work's value (of nothing, for work without one).
template <class Finish, class Intermediate>
struct FinishResult {
    using type = std::invoke_result_t<Finish&, Intermediate&&>;
};
template <class Finish>
struct FinishResult<Finish, void> {
    using type = std::invoke_result_t<Finish&>;
};

template <class Result, class Finish, class Value>
void settle(QPromise<Result>& promise, Finish& finish, Value&& value) {
    if constexpr (std::is_void_v<Result>) {
        finish(std::forward<Value>(value));
    } else {
        promise.addResult(finish(std::forward<Value>(value)));
    }
}

}  // namespace worker_call_detail

// `work(stop)` runs on the worker and returns an intermediate value (or nothing);
// `finish(value)` runs on the receiver's thread and returns the future's value.
template <class Work, class Finish>
auto callOnWorker(QObject* receiver, SerialWorker& worker, std::stop_token callerStop, Work work, Finish finish) {
    using Intermediate = std::invoke_result_t<Work&, std::stop_token>;
    using Value = typename worker_call_detail::Carried<Intermediate>::type;
    using Result = typename worker_call_detail::FinishResult<Finish, Intermediate>::type;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    worker.post([receiver, promise, callerStop, work = std::move(work),
                 finish = std::move(finish)](std::stop_token workerStop) mutable {
        std::optional<Value> value;
        std::exception_ptr error;
        {
            const LinkedStop stop(callerStop, workerStop);
            try {
                if (stop.token().stop_requested())
                    throw OperationCancelled();
                if constexpr (std::is_void_v<Intermediate>) {
                    work(stop.token());
                    value.emplace();
                } else {
                    value.emplace(work(stop.token()));
                }
            } catch (...) {
                error = failureOf(std::current_exception(), stop.token());
            }
        }
        postTo(receiver, [promise, value = std::move(value), error, callerStop, finish = std::move(finish)]() mutable {
            try {
                if (error)
                    std::rethrow_exception(error);
                if (callerStop.stop_requested())
                    throw OperationCancelled();
                if constexpr (std::is_void_v<Intermediate>) {
                    if constexpr (std::is_void_v<Result>)
                        finish();
                    else
                        promise->addResult(finish());
                } else {
                    worker_call_detail::settle(*promise, finish, std::move(*value));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    });
    return future;
}

// The same with the work's value as the future's value.
template <class Work>
auto callOnWorker(QObject* receiver, SerialWorker& worker, std::stop_token callerStop, Work work) {
    using Intermediate = std::invoke_result_t<Work&, std::stop_token>;
    if constexpr (std::is_void_v<Intermediate>) {
        return callOnWorker(receiver, worker, std::move(callerStop), std::move(work), [] {});
    } else {
        return callOnWorker(receiver, worker, std::move(callerStop), std::move(work),
                            [](Intermediate&& value) { return std::move(value); });
    }
}

}  // namespace qv::app
