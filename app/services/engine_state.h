#pragma once
// What the studio's engine is doing, as the engine footer, the menu-bar summary and the models
// pane show it: running with its bridge (and what the model is), failed to start, stopped, or on
// its way up. A tagged value: only the fields of its kind are set, so equality compares the kind
// and that kind's payload.

#include <string>

namespace qv::app {

struct EngineState {
    enum class Kind { stopped, starting, ready, error };

    Kind kind = Kind::stopped;
    // ready: whether the weights are resident, the active precision ("q8" or "bf16") and whether
    // that precision's checkpoint is complete in the local cache.
    bool modelLoaded = false;
    std::string precision;
    bool activeModelDownloaded = false;
    // error: the text shown to the user.
    std::string message;

    static EngineState stopped() { return {}; }
    static EngineState starting() {
        EngineState state;
        state.kind = Kind::starting;
        return state;
    }
    static EngineState ready(bool modelLoaded, std::string precision, bool activeModelDownloaded) {
        EngineState state;
        state.kind = Kind::ready;
        state.modelLoaded = modelLoaded;
        state.precision = std::move(precision);
        state.activeModelDownloaded = activeModelDownloaded;
        return state;
    }
    static EngineState error(std::string message) {
        EngineState state;
        state.kind = Kind::error;
        state.message = std::move(message);
        return state;
    }

    bool isReady() const { return kind == Kind::ready; }

    friend bool operator==(const EngineState&, const EngineState&) = default;
};

}  // namespace qv::app
