#pragma once
// A real engine backend on scratch folders: its own hub cache (no checkpoint unless a test puts
// one there), its own discovery file, any free port, no checkout; and what a test reads of the
// process around it (the TCP ports it listens on).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/services/native_studio_engine_backend.h"
#include "app/services/tests/event_loop.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace qv::app::testing {

// The TCP ports this process listens on, as the kernel lists its sockets (what `ss -ltnp`
// shows for it).
std::set<std::uint16_t> listeningPortsOfThisProcess();

// A PNG of a drawn picture written into the folder.
std::filesystem::path writeDrawnPNG(const std::filesystem::path& file, std::int64_t size = 64);

class BackendTest : public ::testing::Test {
  protected:
    NativeStudioEngineBackendConfig config() const;
    // A discovery file whose folder is a file: the bridge cannot publish itself, so its start fails.
    NativeStudioEngineBackendConfig unpublishableConfig() const;
    std::unique_ptr<NativeStudioEngineBackend> makeBackend() const { return makeBackend(config()); }
    std::unique_ptr<NativeStudioEngineBackend> makeBackend(NativeStudioEngineBackendConfig config) const;
    // Starts the bridge and waits until the backend is ready.
    void startReady(NativeStudioEngineBackend& backend) const;
    // Waits until the workers are idle and every answer they posted has been delivered.
    static void settle(NativeStudioEngineBackend& backend);

    std::filesystem::path bridgeFile() const { return scratch / "run" / "bridge.json"; }

    ScratchFolder scratch;
    ScopedEnvironment hfHome{"HF_HOME", (scratch / "hf").string()};
};

template <class T>
T resultOf(QFuture<T> future) {
    return settled(std::move(future)).result();
}

// The failure of a future, as the text it shows; fails the test when it succeeded.
template <class T>
std::string failureOf(QFuture<T> future) {
    settled(future);
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>)
            (void)future.result();
    } catch (const std::exception& error) {
        return error.what();
    }
    ADD_FAILURE() << "the operation succeeded";
    return {};
}

}  // namespace qv::app::testing
