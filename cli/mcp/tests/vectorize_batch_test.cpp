/*
 * Runs the vectorize_batch tool through callTool in an isolated home folder that has no model
 * checkpoint and no published bridge, so conversion happens in-process. One test checks that each
 * argument problem returns an error result and writes nothing; the other converts a folder
 * containing one broken file, checks that the answer is the manifest the run wrote, and then runs
 * again once the broken file is gone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/mcp/tool_dispatch.h"
#include "cli/mcp/tests/isolated_user_test.h"
#include "services/batch/tests/batch_test_support.h"

namespace qv::MCPTools {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Without a model checkpoint or a running bridge the batch converts here, with the tracer.
class VectorizeBatchTest : public IsolatedUserTest {
  protected:
    // One runtime is shared by every call in a test.
    MCPVectorizerRuntime runtime{model::MLXModelPrecision::q8};

    // noDaemon is false, so the tool may look for a bridge, but none is published in this fixture.
    ToolCallResult call(const json& args) { return callTool("vectorize_batch", args, runtime, /*noDaemon=*/false); }
};

TEST_F(VectorizeBatchTest, ArgumentProblemsAreErrorResultsAndRunNothing) {
    const struct {
        json args;
        std::string message;
    } cases[] = {
        {{{"input_dir", "~/in"}}, "Missing required arguments 'input_dir' and 'output_dir'."},
        {{{"input_dir", ""}, {"output_dir", "~/out"}}, "Missing required arguments 'input_dir' and 'output_dir'."},
        {{{"input_dir", "~/in"}, {"output_dir", "~/out"}, {"mode", "Vector"}},
         "Unsupported mode 'vector'; expected auto, accurate, fast, or facetor."},
        {{{"input_dir", "~/in"}, {"output_dir", "~/out"}, {"formats", json::array({"svg", "gif"})}},
         "Unsupported format 'gif'. Expected one of: svg, cut-svg, dxf, eps, pdf, png, tsx, vue, swift, separations."},
        {{{"input_dir", "~/in"}, {"output_dir", "~/out"}}, "No supported image files found in provided inputs."},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.args), (ToolCallResult{c.message, true})) << c.args.dump();
    // None of the cases created the output folder, not even the last one, which passed the
    // argument checks.
    EXPECT_FALSE(std::filesystem::exists(scratch / "out"));
}

TEST_F(VectorizeBatchTest, AnswersTheManifestTheRunWroteAndFlagsFailedFiles) {
    qv::testing::writeTestPNG(scratch / "in/a.png", 24, 16, 1);
    qv::testing::writeTestPNG(scratch / "in/b.png", 24, 16, 2);
    // The .png name with non-image contents produces exactly one failed item.
    scratch.write("in/broken.png", "not a picture");
    const ToolCallResult result =
        call({{"input_dir", "~/in"}, {"output_dir", "~/out"}, {"mode", "facetor"}, {"formats", json::array({"svg", "dxf"})}});
    // One failed item makes the whole result an error, even though a manifest comes back.
    EXPECT_TRUE(result.isError);
    // The answer text is byte for byte the manifest file the run left in the output folder.
    EXPECT_EQ(result.text, ScratchFolder::read(scratch / "out/quorvel_manifest.json"));
    const json manifest = json::parse(result.text);
    EXPECT_EQ(manifest["processed"], 2);
    EXPECT_EQ(manifest["failed"], 1);
    // items lists all three inputs, the failed one included, while processed counts only the two
    // that converted.
    EXPECT_EQ(manifest["items"].size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(scratch / "out/a.svg"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "out/b.dxf"));

    std::filesystem::remove(scratch / "in/broken.png");
    // formats is omitted on this run; the check covers only a clean result and the count of
    // processed files.
    const ToolCallResult clean = call({{"input_dir", "~/in"}, {"output_dir", "~/out"}, {"mode", "facetor"}});
    EXPECT_FALSE(clean.isError) << clean.text;
    EXPECT_EQ(json::parse(clean.text)["processed"], 2);
}

}  // namespace
}  // namespace qv::MCPTools
