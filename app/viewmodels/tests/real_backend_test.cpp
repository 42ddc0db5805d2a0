// The view model on the real engine backend, without a window: a drawn picture traced by the
// tracer, one of its colours changed, the change undone and redone; what the canvas would show
// at the end, drawn by an independent renderer, is the recoloured picture.

#include <fstream>

#include <gtest/gtest.h>

#include "app/services/native_studio_engine_backend.h"
#include "app/viewmodels/tests/view_model_fixture.h"
#include "base/imaging/image_codec.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/tool_run.h"

namespace qv::app::testing {
namespace {

struct Colour {
    std::uint8_t r, g, b;
};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kRed{220, 30, 40};
constexpr Colour kBlue{20, 90, 200};
constexpr Colour kGreen{0, 192, 0};

// 200 × 100: white, a red block on the left and a blue one on the right; `left` paints the block.
RGBAImage drawnPicture(Colour left) {
    RGBAImage image;
    image.width = 200;
    image.height = 100;
    image.pixels.resize(200 * 100 * 4);
    for (std::int64_t y = 0; y < 100; ++y)
        for (std::int64_t x = 0; x < 200; ++x) {
            Colour c = kWhite;
            if (y >= 20 && y < 80 && x >= 20 && x < 90)
                c = left;
            else if (y >= 20 && y < 80 && x >= 110 && x < 180)
                c = kBlue;
            std::uint8_t* p = &image.pixels[static_cast<std::size_t>((y * 200 + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    return image;
}

// The share of pixels whose channels all lie within 48 of the other picture's.
double shareAlike(const RGBAImage& a, const RGBAImage& b) {
    std::size_t alike = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        bool close = true;
        for (std::size_t c = 0; c < 3; ++c)
            close = close && std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) <= 48;
        alike += close ? 1 : 0;
    }
    return double(alike) / double(a.pixels.size() / 4);
}

std::string nearestHex(const std::vector<ColorEntry>& colors, Colour wanted) {
    std::string best;
    int bestDistance = 1 << 30;
    for (const ColorEntry& entry : colors) {
        const std::optional<double> known = StudioViewModel::relativeLuminance(entry.hex);
        if (!known || entry.hex.size() != 7)
            continue;
        const int r = std::stoi(entry.hex.substr(1, 2), nullptr, 16);
        const int g = std::stoi(entry.hex.substr(3, 2), nullptr, 16);
        const int b = std::stoi(entry.hex.substr(5, 2), nullptr, 16);
        const int distance = (r - wanted.r) * (r - wanted.r) + (g - wanted.g) * (g - wanted.g) +
                             (b - wanted.b) * (b - wanted.b);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = entry.hex;
        }
    }
    return best;
}

class RealBackend : public ::testing::Test {
  protected:
    RealBackend() {
        StudioViewModelServices services = fakes.take();
        NativeStudioEngineBackendConfig config;
        config.preferredBridgePort = 0;
        config.bridgeFileURL = scratch / "run" / "bridge.json";
        config.checkoutHints = CheckoutFolders::Hints{};
        services.engine = std::make_unique<NativeStudioEngineBackend>(std::move(config));
        vm = std::make_unique<StudioViewModel>(std::move(services));
    }
    const CandidateSessionState* state() const { return vm->activeCandidateState(); }
    // Turns the event loop until the candidate's edited SVG satisfies `done`.
    void waitForRender(const std::function<bool(const std::string&)>& done) {
        ASSERT_TRUE(processEventsUntil([&] { return state() != nullptr && done(state()->editedSvgText); },
                                       std::chrono::seconds(60)));
    }

    ScratchFolder scratch;
    ScopedEnvironment hfHome{"HF_HOME", (scratch / "hf").string()};
    FakeStudioServices fakes;
    std::unique_ptr<StudioViewModel> vm;
};

TEST_F(RealBackend, ATracedPictureIsRecolouredUndoneAndRedone) {
    if (!qv::testing::toolAvailable("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed";
    const std::filesystem::path png = scratch / "blocks.png";
    const std::vector<std::uint8_t> bytes = ImageCodec::encodePNG(drawnPicture(kRed));
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    vm->enqueueFiles({png}, std::nullopt, TraceMode::facetor);
    ASSERT_TRUE(processEventsUntil([&] { return !vm->sessions().empty() && vm->sessions().front().result; },
                                   std::chrono::seconds(120)));
    ASSERT_FALSE(vm->sessions().front().errorMessage.has_value()) << *vm->sessions().front().errorMessage;
    ASSERT_NE(state(), nullptr);
    const std::string traced = state()->editedSvgText;
    const std::string red = nearestHex(state()->inspection.colors, kRed);
    ASSERT_FALSE(red.empty()) << traced;

    const auto recoloured = [](const std::string& svg) { return svg.find("#00c000") != std::string::npos; };
    vm->setColorOverride(red, "#00c000");
    fakes.clock->advance(std::chrono::milliseconds(80));
    waitForRender(recoloured);
    vm->undoActiveEdits();
    waitForRender([&](const std::string& svg) { return !recoloured(svg); });
    vm->redoActiveEdits();
    waitForRender(recoloured);
    EXPECT_FALSE(vm->canRedo());
    EXPECT_TRUE(vm->canUndo());

    const std::filesystem::path svg = scratch / "final.svg";
    std::ofstream(svg) << *vm->displayedSVGText();
    const std::filesystem::path drawn = scratch / "final.png";
    const auto run = qv::testing::runTool("rsvg-convert -w 200 -h 100 -b white -o '" + drawn.string() +
                                          "' '" + svg.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const RGBAImage picture = ImageCodec::loadStraightRGBA(drawn);
    ASSERT_EQ(picture.width, 200);
    ASSERT_EQ(picture.height, 100);
    EXPECT_GE(shareAlike(picture, drawnPicture(kGreen)), 0.97);
    EXPECT_LT(shareAlike(picture, drawnPicture(kRed)), 0.85) << "the red block is green now";
}

}  // namespace
}  // namespace qv::app::testing
