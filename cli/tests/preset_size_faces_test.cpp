// A machine preset's physical size is the same whichever face converts and whether a running
// bridge or this process does the work: convert, batch and MCP's vectorize_image, each run with
// and without a bridge.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <regex>

#include <nlohmann/json.hpp>

#include "base/imaging/image_codec.h"
#include "cli/mcp/tests/mcp_process.h"
#include "cli/tests/run_process.h"
#include "tests/support/scoped_environment.h"
#include "services/bridge/local_bridge_server.h"
#include "services/discovery/bridge_discovery.h"

namespace {

using testing::HasSubstr;

// What one face wrote, and whether a bridge wrote it.
struct FaceOutput {
    std::string svg;
    // Read from what the face reports: convert prints "daemon=yes", batch prints
    // "via_daemon=true", and vectorize_image sets a via_daemon field in its answer.
    bool viaBridge = false;
};

// Builds a 32×32 white picture whose top 16 rows have their red channel lowered to 10, so there
// are two colour regions to trace. Each pixel takes 4 bytes, so i*4 is pixel i's red byte, and i <
// 32*16 covers rows 0 to 15.
std::string drawnPNG() {
    qv::RGBAImage image{std::vector<uint8_t>(32 * 32 * 4, 255), 32, 32};
    for (int i = 0; i < 32 * 16; ++i) image.pixels[i * 4] = 10;
    const auto png = qv::ImageCodec::encodePNG(image);
    return {png.begin(), png.end()};
}

// The root element's width attribute: the physical size the preset gave the drawing.
std::string rootWidth(const std::string& svg) {
    std::smatch match;
    // [^>]* cannot cross a '>', so only a width attribute inside the opening svg tag matches, not
    // one on a child element.
    const std::regex width("<svg[^>]*\\swidth=\"([^\"]*)\"");
    // "(none)" when the root has no width, so a missing size fails the comparison below visibly
    // instead of matching an empty string.
    return std::regex_search(svg, match, width) ? match[1].str() : "(none)";
}

class PresetSizeFacesTest : public testing::Test {
  protected:
    void SetUp() override {
        // Ignoring SIGPIPE makes a write to a child whose input has closed return an error,
        // instead of ending the whole test run.
        std::signal(SIGPIPE, SIG_IGN);
        // convert and vectorize_image read this file directly, and batch reads the folder "in"
        // that holds it.
        scratch.write("in/art.png", drawnPNG());
    }

    // A bridge in this process, published where the faces look for one; facetor needs no model.
    std::unique_ptr<qv::LocalBridgeServer> startBridge() {
        qv::LocalBridgeServerConfig config;
        config.orchestrator = std::make_shared<qv::NativePipelineOrchestrator>(nullptr, "q8");
        config.token = "";
        // The default location depends on XDG_RUNTIME_DIR, which the fixture points at the scratch
        // folder, so the file lands where the child processes (which inherit that variable) look.
        config.bridgeFileURL = qv::BridgeDiscovery::defaultBridgeFileURL();
        auto bridge = std::make_unique<qv::LocalBridgeServer>(std::move(config));
        // Port 0 lets the system choose a free port.
        bridge->start(0);
        return bridge;
    }

    FaceOutput convert() {
        const ProcessResult result = runQuorvel(
            {"convert", "in/art.png", "-o", "art.svg", "--mode", "facetor", "--preset", "cricut_vinyl"},
            scratch.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Whether a bridge did the work is told only by the marker in standard output; the SVG
        // itself is the same file either way.
        return {ScratchFolder::read(scratch / "art.svg"), result.out.find("daemon=yes") != std::string::npos};
    }

    FaceOutput batch() {
        const ProcessResult result = runQuorvel(
            {"batch", "in", "--out-dir", "out", "--mode", "facetor", "--preset", "cricut_vinyl"}, scratch.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // batch mirrors each input's name into the output folder, so in/art.png becomes
        // out/art.svg.
        return {ScratchFolder::read(scratch / "out/art.svg"), result.out.find("via_daemon=true") != std::string::npos};
    }

    FaceOutput vectorizeImage() {
        const nlohmann::json call{
            {"jsonrpc", "2.0"},
            {"id", 1},
            {"method", "tools/call"},
            {"params",
             {{"name", "vectorize_image"},
              {"arguments", {{"image_path", (scratch / "in/art.png").string()}, {"mode", "facetor"},
                             {"preset", "cricut_vinyl"}}}}}};
        // The server gets HOME, HF_HOME and XDG_RUNTIME_DIR explicitly, all under the scratch
        // folder, so it looks for the same bridge file as the other faces.
        const MCPProcessResult result =
            runMCPServer({"mcp"}, call.dump() + "\n",
                         {{"HOME", scratch.path().string()},
                          {"HF_HOME", (scratch / "hub").string()},
                          {"XDG_RUNTIME_DIR", scratch.path().string()}},
                         scratch.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Only the first line is parsed: the server answers each request on a line of its own, and
        // one request was sent.
        const auto reply = nlohmann::json::parse(result.out.substr(0, result.out.find('\n')));
        // The tool's result arrives as text inside content[0], and that text is itself JSON, so it
        // is parsed a second time.
        const auto answer = nlohmann::json::parse(reply["result"]["content"][0]["text"].get<std::string>());
        // value() supplies the defaults, so a missing via_daemon reads as an in-process run.
        return {answer.value("svg_text", ""), answer.value("via_daemon", false)};
    }

    ScratchFolder scratch;
    // Declared after scratch, and members initialise in declaration order, so the scratch path
    // exists when these variables are set.
    ScopedEnvironment runtimeFolder{"XDG_RUNTIME_DIR", scratch.path().c_str()};
    ScopedEnvironment home{"HOME", scratch.path().c_str()};
};

TEST_F(PresetSizeFacesTest, APresetHasTheSamePhysicalSizeThroughABridgeAsInProcess) {
    // Each face pairs a name, used in failure messages, with a call that runs it from the current
    // fixture state.
    const std::pair<const char*, std::function<FaceOutput()>> faces[] = {
        {"convert", [&] { return convert(); }},
        {"batch", [&] { return batch(); }},
        {"vectorize_image", [&] { return vectorizeImage(); }},
    };
    for (const auto& [name, run] : faces) {
        // This first run happens before any bridge starts, so it must be the in-process path.
        const FaceOutput here = run();
        EXPECT_FALSE(here.viaBridge) << name;
        // Held in an optional so the result can outlive the inner block, where the bridge exists
        // only while the face runs.
        std::optional<FaceOutput> bridged;
        {
            // The bridge is destroyed at the end of this block, so it is gone before the next
            // face's in-process run.
            const auto bridge = startBridge();
            bridged = run();
        }
        EXPECT_TRUE(bridged->viaBridge) << name;
        // 3.5in is cricut_vinyl's default width, as the presets listing prints it ("[default: 3.5
        // in]").
        EXPECT_EQ(rootWidth(here.svg), "3.5in") << name << ": " << here.svg.substr(0, 300);
        // The bridged width is compared with the in-process one rather than with the literal, so a
        // failure shows the two paths disagreeing.
        EXPECT_EQ(rootWidth(bridged->svg), rootWidth(here.svg)) << name << ": " << bridged->svg.substr(0, 300);
    }
}

}  // namespace
