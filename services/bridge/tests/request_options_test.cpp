/*
 * Tests the helpers that read bridge request options. The typed JSON readers treat a key holding
 * the wrong type as absent. Source images come from strict base64 or from a file path the client
 * may read. Candidate names map to display titles without regard to letter case. Normalized boxes
 * are parsed, clamped and dropped when tiny, and job ids are extracted from cancel and timelapse
 * paths.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "services/bridge/http_message.h"
#include "services/bridge/request_options.h"
#include "test_images.h"
#include "tests/support/scratch_folder.h"

namespace qv {
namespace {

using namespace BridgeOptions;

// readInt takes integers and true as 1, but not floats or strings. readBool takes booleans and 0,
// but not 6 or 2. readNumber reads true as 1.0, readString refuses null, and readStringArray
// refuses an array with any non-string element.
TEST(RequestOptionsTest, KeysOfAnotherTypeCountAsAbsent) {
    const auto object = nlohmann::json::parse(R"({"i": 6, "f": 6.5, "t": true, "z": 0, "two": 2, "s": "x",
        "n": null, "a": ["a", "b"], "mixed": ["a", 1]})");
    EXPECT_EQ(readInt(object, "i"), 6);
    EXPECT_EQ(readInt(object, "f"), std::nullopt);
    EXPECT_EQ(readInt(object, "t"), 1);
    EXPECT_EQ(readInt(object, "s"), std::nullopt);
    EXPECT_EQ(readBool(object, "z"), false);
    EXPECT_EQ(readBool(object, "i"), std::nullopt);
    EXPECT_EQ(readBool(object, "two"), std::nullopt);
    EXPECT_EQ(readBool(object, "t"), true);
    EXPECT_EQ(readNumber(object, "f"), 6.5);
    EXPECT_EQ(readNumber(object, "t"), 1.0);
    EXPECT_EQ(readString(object, "s"), "x");
    EXPECT_EQ(readString(object, "n"), std::nullopt);
    EXPECT_EQ(readString(object, "missing"), std::nullopt);
    EXPECT_EQ(readStringArray(object, "a"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(readStringArray(object, "mixed"), std::nullopt);
}

// Like refusal in the reader tests, it reports an HTTPBridgeError as its status and detail, and
// anything else escapes.
std::string failure(const std::optional<std::string>& b64, const std::optional<std::string>& path,
                    ImagePathAccess access = ImagePathAccess::allowed) {
    try {
        decodeOrigRGBA(b64, path, access);
    } catch (const HTTPBridgeError& error) {
        return std::to_string(error.status) + " " + error.detail();
    }
    return "loaded";
}

TEST(RequestOptionsTest, SourceImageComesFromStrictBase64OrAPathTheClientMayRead) {
    ScratchFolder scratch;
    const auto png = ImageCodec::encodePNG(test::drawnPicture());
    const auto file = scratch.path() / "picture.png";
    // Writes the PNG bytes to a real file so the path cases have something to load.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    const std::string b64 = test::pictureBase64();

    EXPECT_EQ(failure(b64, std::nullopt), "loaded");
    // An empty base64 string counts as absent, so the path is used.
    EXPECT_EQ(failure("", file.string()), "loaded");
    EXPECT_EQ(failure("", ""), "400 Provide either image_path or image_b64.");
    // A non-empty base64 string is used even when a valid path is also given. Its data-URL prefix
    // makes it invalid, and the path is never tried.
    EXPECT_EQ(failure("data:image/png;base64," + b64, file.string()), "400 Invalid image_b64 base64 payload.");
    // Strict decoding refuses a line break inside the payload.
    EXPECT_EQ(failure(b64.substr(0, 40) + "\n" + b64.substr(40), std::nullopt), "400 Invalid image_b64 base64 payload.");
    EXPECT_EQ(failure(std::nullopt, file.string(), ImagePathAccess::refused), "401 Invalid or missing X-Quorvel-Token.");
    // A refused path access matters only when the path is actually needed, so a valid base64
    // string still loads.
    EXPECT_EQ(failure(b64, file.string(), ImagePathAccess::refused), "loaded");
    EXPECT_EQ(failure(std::nullopt, (scratch.path() / "gone.png").string()),
              "404 Image not found: " + (scratch.path() / "gone.png").string());
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    // A leading "~/" is expanded from HOME before the file is looked up.
    EXPECT_EQ(failure(std::nullopt, "~/quorvel-no-such-image.png"),
              "404 Image not found: " + std::string(home) + "/quorvel-no-such-image.png");
    // Valid base64 whose four bytes are not an image still throws.
    EXPECT_THROW(decodeOrigRGBA(Base64::encode({1, 2, 3, 4}), std::nullopt, ImagePathAccess::allowed), std::exception);
}

TEST(RequestOptionsTest, CandidateTitlesIgnoreLetterCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"fast_greedy", "Crisp"}, {"GREEDY", "Crisp"},          {"low_temp", "Precision"}, {"Balanced", "Smooth"},
        {"facetor", "Vurur Arizu"}, {"facetor_recovery", "Recovery"}, {"loop_recovery", "loop_recovery"}};
    // "fast_greedy" and "greedy" share a title, and an unknown name comes back unchanged.
    for (const auto& [name, title] : cases) EXPECT_EQ(candidateDisplayTitle(name), title) << name;
}

TEST(RequestOptionsTest, BoxesAreClampedAndTinyOnesAbsent) {
    const auto box = [](const char* json) { return parseNormalizedBBox(nlohmann::json::parse(json)); };
    // 0.9 + 0.5 runs past 1, so each side is cut to 1 - 0.9 = 0.1.
    const auto clamped = box(R"({"bbox": [0.9, 0.9, 0.5, 0.5]})");
    ASSERT_TRUE(clamped);
    EXPECT_NEAR(clamped->width, 0.1, 1e-12);
    EXPECT_NEAR(clamped->height, 0.1, 1e-12);
    // A width of 0.0005 is small enough that no box is returned.
    EXPECT_FALSE(box(R"({"bbox": [0.5, 0.5, 0.0005, 0.3]})"));
    EXPECT_FALSE(box(R"({"bbox": [0.1, 0.1, 0.5]})"));
    const auto fromObject = box(R"({"bbox": {"x": 0.1, "y": 0.2, "w": 0.3, "h": 0.4}})");
    ASSERT_TRUE(fromObject);
    EXPECT_NEAR(fromObject->width, 0.3, 1e-12);
    EXPECT_NEAR(fromObject->height, 0.4, 1e-12);
    // Even with a valid "w", a "width" key holding a string makes the object form absent.
    EXPECT_FALSE(box(R"({"bbox": {"x": 0.1, "y": 0.2, "width": "0.3", "w": 0.3, "h": 0.4}})"));
    EXPECT_FALSE(box(R"({"bbox": {"y": 0.2, "w": 0.3, "h": 0.4}})"));
}

TEST(RequestOptionsTest, JobPathsToleratesSlashesButNotExtraPieces) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/jobs/abc/cancel", "abc"}, {"jobs/abc/cancel", "abc"},    {"/jobs//abc/cancel/", "abc"},
        {"/jobs/abc/cancel/now", std::nullopt}, {"/jobs/abc/Cancel", std::nullopt}, {"/jobs/cancel", std::nullopt}};
    // A missing leading slash and doubled or trailing slashes are tolerated. An extra segment,
    // "Cancel" in another case, or a missing id gives no id.
    for (const auto& [path, id] : cases) EXPECT_EQ(extractCancelJobID(path), id) << path;
    // The id is returned still percent-encoded.
    EXPECT_EQ(extractTimelapseJobID("/jobs/a%20b/timelapse.gif"), "a%20b");
    EXPECT_EQ(extractTimelapseJobID("/jobs/abc/cancel"), std::nullopt);
}

}  // namespace
}  // namespace qv
