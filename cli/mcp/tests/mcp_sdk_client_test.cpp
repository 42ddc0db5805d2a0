// The server as an agent's MCP client library sees it: the npm SDK's Client over its stdio
// transport starts `quorvel mcp`, lists the tools and calls each of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "base/imaging/image_codec.h"
#include "tests/support/scoped_environment.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::StartsWith;

// A minimal SVG whose single group has the id "shapes"; the inspect test expects that id as the
// first layer.
const char* const kCleanSVG =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\" viewBox=\"0 0 40 40\">"
    "<g id=\"shapes\"><path d=\"M4 4H20V20H4Z\" fill=\"#ff0000\"/></g></svg>";

// Writes a 32x32 PNG that starts fully white and opaque. In each row, pixels 0 to 15 get green and
// blue set to 40, giving a red-tinted left half beside a white right half, so the image has two
// flat colour regions.
void writeStripedPNG(const std::filesystem::path& file) {
    qv::RGBAImage image{std::vector<std::uint8_t>(32 * 32 * 4, 255), 32, 32};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        if ((i / 4) % 32 < 16)
            image.pixels[i + 1] = image.pixels[i + 2] = 40;
    }
    const auto png = qv::ImageCodec::encodePNG(image);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// Runs the command through the shell and collects its whole standard output. If popen fails, the
// result is empty, which later shows up as a discarded parse.
std::string readCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The suite's folder: made before any test runs, so it cannot be a per-test scratch folder.
class SuiteFolder {
  public:
    // mkdtemp replaces the XXXXXX in the buffer and creates the folder; path_ takes the returned
    // pointer to that buffer.
    SuiteFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv_mcp_sdk_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~SuiteFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Returns the text of a result that must hold exactly one text item; mismatches are recorded as
// test failures rather than thrown.
std::string onlyText(const json& result) {
    EXPECT_EQ(result["content"].size(), 1u) << result.dump();
    EXPECT_EQ(result["content"][0]["type"], "text");
    return result["content"][0]["text"];
}

class MCPSDKClientTest : public testing::Test {
  protected:
    // Runs the external client once for the whole suite. Every call is listed in calls.json with a
    // label, the Node script runs them all against one server, and its printed JSON is kept in
    // seen_ for each test to look up by label. The environment overrides are scoped to this
    // function, yet they reach the client because the shell started by popen inherits the
    // environment at the time of the call.
    static void SetUpTestSuite() {
        scratch_ = new SuiteFolder;
        writeStripedPNG(scratch_->path() / "art.png");
        const json calls = json::array({
            {{"label", "preflight"}, {"name", "preflight_fabrication"}, {"arguments", {{"svg_or_path", kCleanSVG}}}},
            {{"label", "inspect"}, {"name", "inspect_svg"}, {"arguments", {{"svg_or_path", kCleanSVG}}}},
            {{"label", "code_without_format"},
             {"name", "export_code_component"},
             {"arguments", {{"svg_or_path", kCleanSVG}, {"format", ""}}}},
            {{"label", "code"},
             {"name", "export_code_component"},
             {"arguments", {{"svg_or_path", kCleanSVG}, {"format", "react_tsx"}}}},
            {{"label", "presets"}, {"name", "list_presets"}, {"arguments", json::object()}},
            {{"label", "missing_image"}, {"name", "vectorize_image"}, {"arguments", {{"image_path", "~/missing.png"}}}},
            {{"label", "facetor"},
             {"name", "vectorize_image"},
             {"arguments", {{"image_path", "~/art.png"}, {"mode", "facetor"}}}},
            {{"label", "batch_without_folders"}, {"name", "vectorize_batch"}, {"arguments", json::object()}},
            {{"label", "wrong_case"}, {"name", "Inspect_SVG"}, {"arguments", {{"svg_or_path", kCleanSVG}}}},
        });
        std::ofstream(scratch_->path() / "calls.json") << calls.dump();

        // HOME points at the suite folder so that "~/art.png" and "~/missing.png" in the calls
        // resolve inside it.
        const ScopedEnvironment home("HOME", scratch_->path().c_str());
        const ScopedEnvironment hub("HF_HOME", (scratch_->path() / "hub").c_str());
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", scratch_->path().c_str());
        const std::string out = readCommand(std::string("cd '") + QV_MCP_CLIENT_DIR + "' && '" + QV_NODE +
                                            "' call_tools.mjs '" + QUORVEL_EXECUTABLE + "' '" +
                                            (scratch_->path() / "calls.json").string() + "'");
        // Parsing without exceptions stores a discarded value if the client printed nothing
        // usable; seen() then reports that, instead of the suite failing during setup.
        seen_ = new json(json::parse(out, nullptr, false));
    }
    static void TearDownTestSuite() {
        delete seen_;
        delete scratch_;
    }

    const json& seen() {
        EXPECT_FALSE(seen_->is_discarded()) << "the client printed no JSON";
        return *seen_;
    }
    json call(const char* label) { return seen()["calls"][label]; }

    // These are static pointers because the suite state is built in SetUpTestSuite, before any
    // fixture instance exists, and freed in TearDownTestSuite.
    static SuiteFolder* scratch_;
    static json* seen_;
};

SuiteFolder* MCPSDKClientTest::scratch_ = nullptr;
json* MCPSDKClientTest::seen_ = nullptr;

TEST_F(MCPSDKClientTest, TheHandshakeNamesTheServerAndItsToolsCapability) {
    EXPECT_EQ(seen()["serverVersion"], (json{{"name", "Quorvel"}, {"version", "0.1.0"}}));
    EXPECT_EQ(seen()["capabilities"], (json{{"tools", {{"listChanged", false}}}}));
    EXPECT_THAT(seen()["instructions"].get<std::string>(), HasSubstr("(100% offline)"));
}

TEST_F(MCPSDKClientTest, ListsTheSixToolsInOrderWithTheirSchemas) {
    std::vector<std::string> names;
    for (const json& tool : seen()["tools"]) names.push_back(tool["name"]);
    EXPECT_THAT(names, testing::ElementsAre("vectorize_image", "vectorize_batch", "inspect_svg", "preflight_fabrication",
                                            "export_code_component", "list_presets"));
    const json& batch = seen()["tools"][1]["inputSchema"];
    EXPECT_EQ(batch["required"], json::array({"input_dir", "output_dir"}));
    EXPECT_EQ(batch["properties"]["formats"]["items"], (json{{"type", "string"}}));
    // list_presets takes no arguments, so its schema is an object with no properties.
    EXPECT_EQ(seen()["tools"][5]["inputSchema"], (json{{"type", "object"}, {"properties", json::object()}}));
}

TEST_F(MCPSDKClientTest, TheSVGToolsAnswerJSONAndTheirArgumentErrors) {
    EXPECT_FALSE(call("preflight")["isError"]);
    EXPECT_EQ(json::parse(onlyText(call("preflight")))["recommended_fixes"],
              json::array({"SVG passed fabrication preflight with no required structural fixes."}));
    EXPECT_EQ(json::parse(onlyText(call("inspect")))["layers"][0]["id"], "shapes");
    // An empty format string counts as missing and comes back as an error result.
    EXPECT_TRUE(call("code_without_format")["isError"]);
    EXPECT_EQ(onlyText(call("code_without_format")), "Missing required argument 'format'.");
    EXPECT_EQ(json::parse(onlyText(call("code")))["filename"], "TracedGraphic.tsx");
    EXPECT_EQ(json::parse(onlyText(call("presets")))["presets"].size(), 5u);
}

TEST_F(MCPSDKClientTest, VectorizeImageConvertsHereOrSaysWhyNot) {
    EXPECT_TRUE(call("missing_image")["isError"]);
    // The expected message carries the expanded path, showing that "~/" is resolved against HOME
    // before the existence check.
    EXPECT_EQ(onlyText(call("missing_image")), "Image file not found: " + (scratch_->path() / "missing.png").string());

    EXPECT_FALSE(call("facetor")["isError"]);
    const std::string text = onlyText(call("facetor"));
    const json answer = json::parse(text);
    EXPECT_EQ(answer["mode_used"], "facetor");
    EXPECT_EQ(answer["via_daemon"], false);
    EXPECT_THAT(answer["svg_text"].get<std::string>(), HasSubstr("<svg"));
    // Pretty-printed with sorted keys, and the score written with at most four decimals.
    EXPECT_THAT(text, StartsWith("{\n  \"byte_size\" : "));
    const std::string ssim = answer["ssim"].dump();
    // Counts the digits after the decimal point in the serialized score. For "0.9873", the point
    // is at index 1 and the size is 6, giving 6 - 1 - 1 = 4.
    EXPECT_LE(ssim.size() - ssim.find('.') - 1, 4u) << ssim;
}

TEST_F(MCPSDKClientTest, UnknownToolsAndMissingFoldersAreErrorResults) {
    EXPECT_TRUE(call("wrong_case")["isError"]);
    EXPECT_EQ(onlyText(call("wrong_case")), "Unknown tool 'Inspect_SVG'.");
    EXPECT_TRUE(call("batch_without_folders")["isError"]);
    EXPECT_EQ(onlyText(call("batch_without_folders")), "Missing required arguments 'input_dir' and 'output_dir'.");
}

}  // namespace
