/*
 * Checks the engine root against a real pipeline and a recording bridge. The fixture writes a
 * 32×24 PNG into a scratch folder and points HF_HOME there. One test rebuilds a conversion by
 * hand, running the pipeline and then finishing it, and compares the result with convertHere.
 * Another checks that only an engine with a client hands conversions over, passing image, stem and
 * precision through. The last checks letter-case handling in the precision switch and the status
 * provider.
 */
#include "engine/root/engine.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/imaging/image_codec.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace qv {
namespace {
namespace fs = std::filesystem;

// A two-colour picture in a scratch folder, with the hub cache pointed into it so that no test
// reads the user's checkpoints.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // RGBA, four bytes per pixel, row-major.
        RGBAImage image{std::vector<std::uint8_t>(32 * 24 * 4), 32, 24};
        for (std::int64_t i = 0; i < 32 * 24; ++i) {
            // i % 32 is the column: columns 0–15 get (200,30,40), columns 16–31 get (20,90,210),
            // all opaque.
            const bool left = i % 32 < 16;
            image.pixels[i * 4 + 0] = left ? 200 : 20;
            image.pixels[i * 4 + 1] = left ? 30 : 90;
            image.pixels[i * 4 + 2] = left ? 40 : 210;
            image.pixels[i * 4 + 3] = 255;
        }
        const std::vector<std::uint8_t> png = ImageCodec::encodePNG(image);
        scratch_.write("two.png", std::string(png.begin(), png.end()));
    }
    fs::path picture() const { return scratch_ / "two.png"; }

    ScratchFolder scratch_;
    // Declared after scratch_ so the folder exists when the path is taken; members are destroyed
    // in reverse, so HF_HOME is restored before the folder goes.
    ScopedEnvironment hubCache_{"HF_HOME", (scratch_ / "hub").string()};
};

// Facetor with at most one colour, so finishing changes the winner's SVG; two formats give two
// artifacts, SVG then PNG.
ConversionOptions tracedWithEdits() {
    ConversionOptions options;
    options.mode = NativeTraceMode::facetor;
    options.maxColors = 1;
    options.formats = {BatchOutputFormat::svg, BatchOutputFormat::png};
    return options;
}

TEST_F(EngineTest, ConvertingHereFinishesThePipelinesWinnerWithTheOptions) {
    const Engine engine(model::MLXModelPrecision::q8);
    const ConversionOptions options = tracedWithEdits();

    // The expected result comes from a separate run, so the comparison holds only if two runs on
    // the same picture yield the same winner.
    const NativePipelineResult run = engine.run(NativeTraceRequest(
        picture(), options.mode, options.colorSnap, options.stripBackground, options.maxTokens));
    const ConversionFinishing::FinishedConversion expected = ConversionFinishing::finish(
        {run.winner.svgText, run.winner.name, "facetor", run.winner.metrics}, run.origRGBA, "two", options);

    const ConversionFinishing::FinishedConversion here = engine.convertHere(picture(), "two", options);
    EXPECT_EQ(here.svg, expected.svg);
    EXPECT_NE(here.svg, here.winnerSVG) << "the colour edit ran";
    EXPECT_EQ(here.winnerName, expected.winnerName);
    EXPECT_EQ(here.modeUsed, "facetor");
    ASSERT_EQ(here.artifacts.size(), 2u);
    EXPECT_EQ(here.artifacts[0].filename, "two.svg");
    // Compares the PNG bytes.
    EXPECT_EQ(here.artifacts[1].data, expected.artifacts[1].data);

    // The reported mode replaces the run's mode in the result.
    EXPECT_EQ(engine.convertHere(picture(), "two", options, "accurate").modeUsed, "accurate")
        << "a face reports the mode it was asked for";
}

class RecordingBridge final : public BridgeClient {
  public:
    std::optional<ConversionFinishing::FinishedConversion> convert(const fs::path& image,
                                                                   const std::string& stem,
                                                                   const ConversionOptions& options,
                                                                   std::stop_token) override {
        // Joins the image path, stem and precision option with "|" so one string shows all three
        // arrived.
        asked = image.string() + "|" + stem + "|" + options.precision;
        ConversionFinishing::FinishedConversion answer;
        answer.winnerName = "balanced";
        return answer;
    }
    std::string asked;
};

TEST_F(EngineTest, OnlyAnEngineWithABridgeClientHandsConversionsOver) {
    // An engine built without a client returns nothing.
    EXPECT_FALSE(
        Engine(model::MLXModelPrecision::q8).convertThroughBridge(picture(), "two", tracedWithEdits()));

    const auto bridge = std::make_shared<RecordingBridge>();
    const Engine engine(model::MLXModelPrecision::bf16, bridge);
    ConversionOptions options = tracedWithEdits();
    // "bf16", since the engine was built at that precision.
    options.precision = engine.precisionLabel();
    const auto answer = engine.convertThroughBridge(picture(), "two", options);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->winnerName, "balanced");
    EXPECT_EQ(bridge->asked, picture().string() + "|two|bf16");
}

TEST_F(EngineTest, TheSwitchTakesEitherPrecisionInAnyCaseWhileTheStatusMatchesItsLabelExactly) {
    const Engine engine(model::MLXModelPrecision::q8);
    EXPECT_EQ(engine.precisionLabel(), "q8");
    // Building an engine leaves the model unloaded.
    EXPECT_FALSE(engine.decoder()->isModelLoaded()) << "making an engine loads nothing";

    // "BF16" is lowercased and accepted, and the decoder, built at q8, now reports bf16.
    const nlohmann::json switched = engine.modelsSwitchProvider()("BF16");
    EXPECT_EQ(switched.at("active_precision"), "bf16");
    EXPECT_EQ(engine.decoder()->precision(), "bf16");
    try {
        engine.modelsSwitchProvider()("fp16");
        FAIL() << "fp16 was accepted";
    } catch (const EngineError& error) {
        EXPECT_STREQ(error.what(), "Unsupported precision 'fp16'; expected 'q8' or 'bf16'.");
    }

    const ModelsStatusProvider status = engine.modelsStatusProvider();
    // "BF16" is not an exact match, so the status is q8's.
    EXPECT_EQ(status("BF16", false).at("active_precision"), "q8");
    const nlohmann::json bf16 = status("bf16", true);
    EXPECT_EQ(bf16.at("active_precision"), "bf16");
    // The load flag is passed through as given.
    EXPECT_EQ(bf16.at("model_loaded"), true);
}

}  // namespace
}  // namespace qv
