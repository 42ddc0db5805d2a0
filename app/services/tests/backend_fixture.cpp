/*
 * Backend tests get two process-level helpers and the shared fixture from this file.
 * listeningPortsOfThisProcess reads the kernel's TCP tables and keeps only listening rows whose
 * inode matches one of this process's socket descriptors. writeDrawnPNG puts an encoded test
 * picture on disk. BackendTest builds configurations inside its scratch folder. startReady and
 * settle pump the event loop, so answers posted by backend workers arrive before a test asserts on
 * state.
 */
#include "app/services/tests/backend_fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/imaging/image_codec.h"
#include "engine/pipeline/tests/drawn_images.h"

namespace qv::app::testing {
namespace {

// The inodes of this process's sockets.
std::set<std::string> socketInodes() {
    std::set<std::string> inodes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        // Links that cannot be read are skipped, and only targets starting with "socket:[" are
        // kept. substr(8, size - 9) drops the prefix and the closing bracket, turning
        // "socket:[4711]" into "4711".
        if (!error && target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

}  // namespace

std::set<std::uint16_t> listeningPortsOfThisProcess() {
    const std::set<std::string> inodes = socketInodes();
    std::set<std::uint16_t> ports;
    // These tables list every socket of the network namespace, not just this process's. Matching
    // against the inode set keeps the result to this process.
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            // Columns are read in table order; the tenth whitespace-separated field is the socket
            // inode.
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            // The local address has the form "hexaddress:hexport". The text after ':' is parsed in
            // base 16, so "1F90" becomes port 8080.
            if (state == "0A" && inodes.count(inode))  // 0A: listening
                ports.insert(std::uint16_t(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)));
        }
    }
    return ports;
}

std::filesystem::path writeDrawnPNG(const std::filesystem::path& file, std::int64_t size) {
    // The default size of 64 is what the conversion tests expect back as origWidth.
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(test::flatLogoImage(size));
    // The parent folders are created first, so a path in a folder that does not exist yet can
    // still be written.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return file;
}

NativeStudioEngineBackendConfig BackendTest::config() const {
    NativeStudioEngineBackendConfig config;
    config.preferredBridgePort = 0;  // any free port: other programs on this machine use the default
    config.bridgeFileURL = bridgeFile();
    // Default hints name no checkout folder, which keeps the backend off any real checkout.
    config.checkoutHints = CheckoutFolders::Hints{};
    return config;
}

NativeStudioEngineBackendConfig BackendTest::unpublishableConfig() const {
    NativeStudioEngineBackendConfig blocked = config();
    // scratch.write makes "blocked" a regular file. The discovery file's folder then cannot be
    // created.
    blocked.bridgeFileURL = scratch.write("blocked", "a file where the discovery folder should be") / "bridge.json";
    return blocked;
}

std::unique_ptr<NativeStudioEngineBackend> BackendTest::makeBackend(NativeStudioEngineBackendConfig config) const {
    return std::make_unique<NativeStudioEngineBackend>(std::move(config));
}

void BackendTest::startReady(NativeStudioEngineBackend& backend) const {
    backend.startIfNeeded(std::nullopt);
    // If readiness is never reached, the backend's state message is printed with the failure.
    ASSERT_TRUE(processEventsUntil([&] { return backend.state().isReady(); })) << backend.state().message;
}

void BackendTest::settle(NativeStudioEngineBackend& backend) {
    // An answer may hand the workers more (an overtaken start retires its bridge): twice is enough.
    for (int round = 0; round < 2; ++round) {
        // waitForWorkers drains background work, then the event loop runs briefly so the answers
        // that work queued reach this thread.
        backend.waitForWorkers();
        processEventsFor(std::chrono::milliseconds(50));
    }
}

}  // namespace qv::app::testing
