#pragma once
// The services answer on the GUI thread's event loop: the tests run one (a QCoreApplication made
// once for the whole program) and turn it until what they wait for has happened.

#include <chrono>
#include <functional>

#include <QFuture>

namespace qv::app::testing {

// Turns the event loop until `done` holds or `limit` has passed; whether it holds.
bool processEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(30));

// Turns the event loop until the future has finished (it fails the test after 30 s) and gives it.
template <class T>
QFuture<T> settled(QFuture<T> future) {
    processEventsUntil([&] { return future.isFinished(); });
    return future;
}

// Turns the event loop for this long, for what must not happen.
void processEventsFor(std::chrono::milliseconds duration);

}  // namespace qv::app::testing
