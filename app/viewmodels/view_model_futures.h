#pragma once
// How the view model takes the answer of a service's future: on the GUI thread, as a value, a
// stop it asked for, or a failure with the text to show. Private to the view model's own files.

#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <QFuture>
#include <QObject>

#include "app/services/operation_cancelled.h"

namespace qv::app {

template <class T>
struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    std::optional<Value> value;  // set on success
    bool cancelled = false;      // the operation was stopped
    std::string error;           // any other failure: what the service said

    bool ok() const { return value.has_value(); }
};

template <class T>
Outcome<T> outcomeOf(QFuture<T>& settled) {
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            settled.waitForFinished();
            outcome.value.emplace();
        } else {
            outcome.value.emplace(settled.result());
        }
    } catch (const OperationCancelled&) {
        outcome.cancelled = true;
    } catch (const std::exception& error) {
        outcome.error = error.what();
    } catch (...) {
        outcome.error = "Unexpected failure.";
    }
    return outcome;
}

// Calls `handle(outcome)` on the receiver's thread once the future has settled; never once the
// receiver is gone. A future that has already settled is handled at once, inside this call, so a
// caller sets up whatever the handler reads before it calls this.
template <class T, class Handle>
void whenSettled(QFuture<T> future, QObject* receiver, Handle handle) {
    future.then(receiver,
                [handle = std::move(handle)](QFuture<T> settled) mutable { handle(outcomeOf(settled)); });
}

}  // namespace qv::app
