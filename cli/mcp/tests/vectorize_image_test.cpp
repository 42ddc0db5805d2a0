/*
 * Exercises vectorize_image without a model or bridge, so each conversion runs through the
 * in-process tracer on a generated 48×48 PNG in an isolated home folder. The tests cover error
 * messages for bad arguments, answer fields and four-place scores, how presets and currentColor
 * change the SVG, and writing to output_path instead of returning SVG text. A final test checks
 * that concurrent first calls on one runtime receive the same orchestrator.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli/mcp/tool_dispatch.h"
#include "cli/mcp/vectorize_tools.h"
#include "cli/mcp/tests/isolated_user_test.h"
#include "base/imaging/image_codec.h"

namespace qv::MCPTools {
namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

// A red square on white with a blue bar: two colours and a background for the tracer.
std::string squarePNG() {
    // Every channel starts at 255, giving opaque white.
    RGBAImage image{std::vector<std::uint8_t>(48 * 48 * 4, 255), 48, 48};
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            std::uint8_t* pixel = &image.pixels[std::size_t(y * 48 + x) * 4];
            // Zeroing green and blue at columns and rows 10 to 29 leaves a red square.
            if (x >= 10 && x < 30 && y >= 10 && y < 30) {
                pixel[1] = pixel[2] = 0;
            } else if (y >= 36 && y < 42) {
                pixel[0] = pixel[1] = 0;
            }
        }
    }
    const auto png = ImageCodec::encodePNG(image);
    return {png.begin(), png.end()};
}

// Without a model checkpoint or a running bridge every conversion happens here, with the tracer.
class VectorizeImageTest : public IsolatedUserTest {
  protected:
    MCPVectorizerRuntime runtime{model::MLXModelPrecision::q8};

    void SetUp() override { scratch.write("art.png", squarePNG()); }

    // Calls the handler directly instead of going through callTool dispatch.
    ToolCallResult call(json args) { return handleVectorizeImage(args, runtime, /*noDaemon=*/false); }
    json answer(json args) {
        const ToolCallResult result = call(std::move(args));
        EXPECT_FALSE(result.isError) << result.text;
        // On an error the helper returns an empty object, so later field checks fail cleanly
        // instead of a parse throwing.
        return result.isError ? json::object() : json::parse(result.text);
    }
};

TEST_F(VectorizeImageTest, ArgumentProblemsAreErrorResults) {
    // A FIFO exists but is not a regular file, which gives its own message.
    ASSERT_EQ(::mkfifo((scratch / "pipe.png").c_str(), 0600), 0);
    const struct {
        json args;
        std::string message;
    } cases[] = {
        {json::object(), "Missing required argument 'image_path'."},
        {{{"image_path", ""}}, "Missing required argument 'image_path'."},
        {{{"image_path", 5}}, "Missing required argument 'image_path'."},
        {{{"image_path", "~/missing.png"}}, "Image file not found: " + (scratch / "missing.png").string()},
        {{{"image_path", "~/pipe.png"}}, "Image path is not a regular file: " + (scratch / "pipe.png").string()},
        {{{"image_path", "~/art.png"}, {"mode", "Vector"}},
         "Unsupported mode 'vector'; expected auto, accurate, fast, or facetor."},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.args), (ToolCallResult{c.message, true})) << c.args.dump();
}

TEST_F(VectorizeImageTest, FacetorConvertsInProcessWithScoresToFourPlaces) {
    const json result = answer({{"image_path", "~/art.png"}, {"mode", "facetor"}});
    EXPECT_EQ(result["mode_used"], "facetor");
    EXPECT_EQ(result["via_daemon"], false);
    EXPECT_EQ(result["winner_name"], "facetor");
    for (const char* score : {"ssim", "edge_iou"}) {
        const double value = result[score];
        EXPECT_GT(value, 0) << score;
        // Each score must equal itself rounded to four decimals, which proves the answer is
        // rounded, and must be positive, which proves it was computed.
        EXPECT_DOUBLE_EQ(value, std::round(value * 10000) / 10000) << score;
    }
    const std::string svg = result["svg_text"];
    EXPECT_THAT(svg, HasSubstr("<svg"));
    // byte_size equals the length of svg_text.
    EXPECT_EQ(result["byte_size"], svg.size());
    EXPECT_FALSE(result["colors"].empty());
    // preset and output_path appear only when the arguments supply them.
    EXPECT_FALSE(result.contains("preset"));
    EXPECT_FALSE(result.contains("output_path"));
}

TEST_F(VectorizeImageTest, AutoReportsAccurateAndWithoutAModelTheTracerWins) {
    const json result = answer({{"image_path", (scratch / "art.png").string()}, {"mode", "Auto"}});
    // "Auto" is accepted with a capital and an absolute path, reported as accurate, and won by the
    // tracer because no model exists.
    EXPECT_EQ(result["mode_used"], "accurate");
    EXPECT_EQ(result["winner_name"], "facetor");
}

TEST_F(VectorizeImageTest, AModelModeWithoutACheckpointAnswersTheModelsMessage) {
    const ToolCallResult result =
        callTool("vectorize_image", {{"image_path", "~/art.png"}, {"mode", "fast"}}, runtime, /*noDaemon=*/false);
    EXPECT_TRUE(result.isError);
    EXPECT_THAT(result.text, HasSubstr("No cached Q8 checkpoint found"));
}

TEST_F(VectorizeImageTest, CurrentColorAndPresetsShapeTheSVG) {
    const json tinted = answer({{"image_path", "~/art.png"}, {"mode", "facetor"}, {"current_color", true}});
    EXPECT_THAT(tinted["svg_text"].get<std::string>(), HasSubstr("currentColor"));

    // The preset is trimmed and lowercased in the answer.
    const json cut = answer({{"image_path", "~/art.png"}, {"mode", "facetor"}, {"preset", " Cut-Ready "}});
    EXPECT_EQ(cut["preset"], "cut-ready");

    const json laser = answer({{"image_path", "~/art.png"}, {"mode", "facetor"}, {"preset", "lightburn_laser"}});
    EXPECT_EQ(laser["preset"], "lightburn_laser");
    // The laser preset sizes the SVG in millimetres, and the vinyl preset below sizes it in
    // inches.
    EXPECT_THAT(laser["svg_text"].get<std::string>(), HasSubstr("mm\""));
    const json vinyl = answer({{"image_path", "~/art.png"}, {"mode", "facetor"}, {"preset", "cricut_vinyl"}});
    EXPECT_THAT(vinyl["svg_text"].get<std::string>(), HasSubstr("in\""));

    const json unknown = answer({{"image_path", "~/art.png"}, {"mode", "facetor"}, {"preset", "Mystery"}});
    // An unknown preset is not an error; it is echoed back normalized.
    EXPECT_EQ(unknown["preset"], "mystery");
}

TEST_F(VectorizeImageTest, AnOutputPathReceivesTheSVGInsteadOfTheAnswer) {
    // The missing folders made/here are created, and the answer reports the expanded path.
    const json result = answer({{"image_path", "~/art.png"}, {"mode", "facetor"}, {"output_path", "~/made/here/a.svg"}});
    EXPECT_EQ(result["output_path"], (scratch / "made/here/a.svg").string());
    EXPECT_FALSE(result.contains("svg_text"));
    // byte_size is then the size of the written file.
    EXPECT_EQ(result["byte_size"], ScratchFolder::read(scratch / "made/here/a.svg").size());
}

TEST(MCPVectorizerRuntimeTest, ConcurrentFirstCallsShareOnePipeline) {
    MCPVectorizerRuntime runtime(model::MLXModelPrecision::bf16);
    std::shared_ptr<NativePipelineOrchestrator> seen[4];
    std::vector<std::thread> callers;
    // Four threads ask a fresh runtime for its orchestrator at once, and all must receive the same
    // pointer, so it is created only once; its precision reads back in lower case.
    for (auto& slot : seen) callers.emplace_back([&] { slot = runtime.getOrchestrator(); });
    for (auto& caller : callers) caller.join();
    for (const auto& orchestrator : seen) EXPECT_EQ(orchestrator, seen[0]);
    EXPECT_EQ(seen[0]->currentPrecision(), "bf16");
}

}  // namespace
}  // namespace qv::MCPTools
