/*
 * Checks the export routes through RouteServer: PNG sizing and its size cap, the DXF, EPS and zip
 * content types, preset bundles, code-file names and the GIF timelapse of a registered job. Binary
 * answers are written to a scratch file and judged by the file and unzip tools through describe.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/imaging/image_codec.h"
#include "route_test_server.h"
#include "tests/support/scratch_folder.h"

namespace qv {
namespace {

using test::RouteServer;

const std::string kSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\" viewBox=\"0 0 40 20\">"
    "<rect width=\"20\" height=\"20\" fill=\"#c81e1e\"/><rect x=\"20\" width=\"20\" height=\"20\" "
    "fill=\"#1e1ec8\"/></svg>";

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// What `file -` or `unzip -t` says of the bytes.
std::string describe(const std::string& bytes, const std::string& command) {
    ScratchFolder scratch;
    // stderr is merged into the output, so a tool's error message ends up in the string the test
    // checks.
    const auto file = scratch.write("answer.bin", bytes);
    return test::shellOutput(command + " '" + file.string() + "' 2>&1");
}

class ExportRoutesTest : public testing::Test {
  protected:
    RouteServer bridge;
};

TEST_F(ExportRoutesTest, PNGHasTheAskedSizeOrTheDocumentsOwn) {
    const auto png = bridge.post("/export/png", {{"svg_text", kSquare}, {"width", 64}, {"height", 64}});
    ASSERT_EQ(png.status, 200) << png.body;
    EXPECT_EQ(png.headers.at("Content-Type"), "image/png");
    EXPECT_NE(describe(png.body, "file -b").find("PNG image data, 64 x 64"), std::string::npos);

    // A width of 0 falls back to the document's own 40 while the asked height of 10 is kept,
    // without scaling in proportion.
    const auto own = bridge.post("/export/png", {{"svg_text", kSquare}, {"width", 0}, {"height", 10}});
    ASSERT_EQ(own.status, 200) << own.body;
    const RGBAImage decoded = ImageCodec::loadStraightRGBA(bytesOf(own.body), "png");
    EXPECT_EQ(decoded.width, 40);
    EXPECT_EQ(decoded.height, 10);
}

TEST_F(ExportRoutesTest, PNGSizesPastTheCapAreRefusedBeforeRendering) {
    const std::string huge =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\"><rect width=\"5\" "
        "height=\"5\"/></svg>";
    const struct {
        std::string svg;
        std::int64_t width, height;
    } cases[] = {
        {kSquare, 100000, 100000}, {kSquare, 16385, 1}, {kSquare, 16384, 16385}, {huge, 0, 10}, {huge, 0, 0}};
    for (const auto& c : cases) {
        const auto refused =
            bridge.post("/export/png", {{"svg_text", c.svg}, {"width", c.width}, {"height", c.height}});
        EXPECT_EQ(refused.status, 400) << c.width << "x" << c.height;
        EXPECT_NE(RouteServer::detail(refused).find("too large"), std::string::npos);
    }
    // A width of 1.5 is not accepted as an integer and is reported as missing.
    const auto missing = bridge.post("/export/png", {{"svg_text", kSquare}, {"width", 1.5}, {"height", 4}});
    EXPECT_EQ(RouteServer::detail(missing), "Missing svg_text, width, or height.");
}

TEST_F(ExportRoutesTest, FileExportsCarryTheirContentTypes) {
    const auto dxf = bridge.post("/export/dxf", {{"svg_text", kSquare}, {"dxf_units", "in"}});
    ASSERT_EQ(dxf.status, 200) << dxf.body;
    EXPECT_EQ(dxf.headers.at("Content-Type"), "application/dxf");
    EXPECT_NE(dxf.body.find("AC1015"), std::string::npos);  // R2000 unless asked otherwise

    const auto eps = bridge.post("/export/eps", {{"svg_text", kSquare}, {"cmyk", true}});
    EXPECT_EQ(eps.headers.at("Content-Type"), "application/postscript");
    // rfind at position 0 returning 0 means the body starts with "%!PS".
    EXPECT_EQ(eps.body.rfind("%!PS", 0), 0u);

    const auto zip = bridge.post("/export/separations.zip", {{"svg_text", kSquare}});
    EXPECT_EQ(zip.headers.at("Content-Type"), "application/zip");
    EXPECT_NE(describe(zip.body, "unzip -t").find("No errors detected"), std::string::npos);
    // An empty request object is refused with 400.
    EXPECT_EQ(bridge.post("/export/eps", nlohmann::json::object()).status, 400);
}

TEST_F(ExportRoutesTest, PresetRoutesDefaultToTheirOwnPreset) {
    const auto bundle = bridge.post("/export/preset", {{"svg_text", kSquare}});
    ASSERT_EQ(bundle.status, 200) << bundle.body;
    EXPECT_EQ(nlohmann::json::parse(bundle.body)["preset_id"], "cricut_vinyl");

    const auto archive = bridge.post("/export/preset.zip", {{"svg_text", kSquare}});
    ASSERT_EQ(archive.status, 200) << archive.body;
    EXPECT_NE(describe(archive.body, "unzip -t").find("No errors detected"), std::string::npos);

    // A non-string preset_id of 5 is passed over and the "preset" field is used instead.
    const auto laser = bridge.post("/export/preset",
                                   {{"svg_text", kSquare}, {"preset_id", 5}, {"preset", "lightburn_laser"}});
    EXPECT_EQ(nlohmann::json::parse(laser.body)["preset_id"], "lightburn_laser");
    // On this route an unknown preset gives 500, unlike the 400 that /bridge/convert answers.
    EXPECT_EQ(bridge.post("/export/preset", {{"svg_text", kSquare}, {"preset", "poster"}}).status, 500);

    const auto presets = nlohmann::json::parse(bridge.call("GET", "/presets").body);
    ASSERT_TRUE(presets.is_array());
    EXPECT_EQ(presets.size(), 5u);
}

TEST_F(ExportRoutesTest, CodeFileNamesAreNeverPaths) {
    const auto answer =
        bridge.post("/export/code", {{"svg_text", kSquare}, {"format", "tsx"}, {"name", "../../.x"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(nlohmann::json::parse(answer.body)["filename"], "x.tsx");
    EXPECT_EQ(RouteServer::detail(bridge.post("/export/code", {{"svg_text", kSquare}})),
              "Missing svg_text or format.");
}

TEST_F(ExportRoutesTest, TimelapseOfAStoredJobIsAGIFAtTheSourceAspect) {
    const std::string frame =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"160\"><rect width=\"160\" "
        "height=\"160\"/></svg>";
    // job1 has a 320 by 160 source and two frames; "still" has no frames, so it reaches the
    // no-frames error instead.
    bridge.server().registerExternalJob("job1", RGBAImage{std::vector<std::uint8_t>(320 * 160 * 4), 320, 160},
                                        {frame, frame});
    bridge.server().registerExternalJob("still", RGBAImage{std::vector<std::uint8_t>(4), 1, 1}, {});
    const auto gif = bridge.call("GET", "/jobs/job1/timelapse.gif");
    ASSERT_EQ(gif.status, 200) << gif.body;
    EXPECT_EQ(gif.headers.at("Content-Type"), "image/gif");
    // The GIF comes out at 640 by 320, twice the source size in each direction, which keeps its
    // 2:1 aspect.
    EXPECT_NE(describe(gif.body, "file -b").find("640 x 320"), std::string::npos);

    const auto unknown = bridge.call("GET", "/jobs/nope/timelapse.gif");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(RouteServer::detail(unknown), "Job not found or expired.");
    EXPECT_EQ(RouteServer::detail(bridge.call("GET", "/jobs/still/timelapse.gif")),
              "No timelapse frames recorded for job.");
    // The timelapse route answers GET only, so POST gives 404.
    EXPECT_EQ(bridge.call("POST", "/jobs/job1/timelapse.gif").status, 404);
}

}  // namespace
}  // namespace qv
