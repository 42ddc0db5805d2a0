#pragma once
// Waiting in a widget test for what the event loop brings: answers of the engine's workers, queued
// shows, timers.

#include <chrono>
#include <functional>

namespace qv::app::testing {

// Runs the event loop until `done` holds or the time is up; whether it held.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace qv::app::testing
