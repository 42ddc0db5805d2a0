#pragma once
// The real engine backend for a test: its bridge on a free port, its discovery file in the test's
// own folder, and no hints of a checkout, so a test never meets the machine's running studio.

#include <filesystem>

#include "app/services/native_studio_engine_backend.h"

namespace qv::app::testing {

inline NativeStudioEngineBackendConfig isolatedEngineConfig(const std::filesystem::path& bridgeFile) {
    NativeStudioEngineBackendConfig config;
    config.preferredBridgePort = 0;
    config.bridgeFileURL = bridgeFile;
    config.checkoutHints = CheckoutFolders::Hints{};
    return config;
}

}  // namespace qv::app::testing
