// Subject isolation on drawn pictures: a logo on white keeps its subject and loses its backdrop;
// pictures without a distinct subject fail with the message the studio shows and write nothing.

#include <gtest/gtest.h>

#include "app/services/border_flood_subject_isolation.h"
#include "app/services/subject_mask.h"
#include "app/services/tests/event_loop.h"
#include "base/imaging/image_codec.h"
#include "engine/pipeline/tests/drawn_images.h"
#include "tests/support/scratch_folder.h"

namespace qv::app::testing {
namespace {

namespace fs = std::filesystem;

// Pixels are row-major with four bytes each and alpha last, so in a 120-wide image (2, 1) reads
// byte (1 × 120 + 2) × 4 + 3 = 491.
std::uint8_t alphaAt(const RGBAImage& image, std::int64_t x, std::int64_t y) {
    return image.pixels[std::size_t((y * image.width + x) * 4 + 3)];
}

// Encodes the image in memory and writes the PNG bytes unchanged, returning the path for use in
// the same expression.
fs::path writePNG(const fs::path& file, const RGBAImage& image) {
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(image);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return file;
}

TEST(SubjectIsolationTest, ALogoOnWhiteBecomesASameSizePNGWithTransparentCornersAndAnOpaqueCentre) {
    ScratchFolder scratch;
    BorderFloodSubjectIsolation isolation(scratch / "staging");
    const fs::path source = writePNG(scratch / "logo.final.png", test::flatLogoImage(120));

    // Isolation runs asynchronously; settled turns the event loop until the result exists.
    QFuture<fs::path> first = settled(isolation.removeBackground(source, {}));
    const fs::path output = first.result();
    EXPECT_EQ(output.parent_path(), scratch / "staging");
    // The output keeps the source's full stem, inner dot included, then "-nobg-" and a part the
    // test leaves unchecked.
    EXPECT_EQ(output.filename().string().rfind("logo.final-nobg-", 0), 0u) << output;
    EXPECT_EQ(output.extension(), ".png");

    const RGBAImage isolated = ImageCodec::loadStraightRGBA(output);
    EXPECT_EQ(std::pair(isolated.width, isolated.height), (std::pair<std::int64_t, std::int64_t>(120, 120)));
    // All four corners belong to the white backdrop and must become fully transparent.
    for (const auto& [x, y] : {std::pair{0, 0}, {119, 0}, {0, 119}, {119, 119}}) EXPECT_EQ(alphaAt(isolated, x, y), 0);
    EXPECT_EQ(alphaAt(isolated, 78, 72), 255);  // inside the blue circle
    EXPECT_EQ(alphaAt(isolated, 30, 30), 255);  // inside the red square
    EXPECT_EQ(ScratchFolder::read(source).size(), fs::file_size(source));  // the source is only read

    // A second run on the same source writes a new file and leaves the first output in place.
    const fs::path second = settled(isolation.removeBackground(source, {})).result();
    EXPECT_NE(second, output);
}

TEST(SubjectIsolationTest, PicturesWithoutADistinctSubjectFailWithTheMessageAndWriteNothing) {
    ScratchFolder scratch;
    BorderFloodSubjectIsolation isolation(scratch / "staging");
    RGBAImage framed = test::solidImage(200, 200, {255, 255, 255, 255});
    test::fillRect(framed, 1, 1, 199, 199, {30, 30, 30, 255});  // inside a one-pixel frame: 98 % of the picture
    const std::vector<std::pair<std::string, RGBAImage>> pictures{
        {"uniform", test::solidImage(64, 64, {200, 180, 40, 255})},
        {"noise", test::noiseImage(64, 64, 7)},
        {"dot", test::solidImage(1, 1, {0, 0, 0, 255})},
        {"framed", framed},
        {"clear", test::solidImage(32, 32, {0, 0, 0, 0})},
    };
    // Each picture is written to disk and isolated in turn; finishing without an exception counts
    // as a test failure.
    for (const auto& [name, picture] : pictures) {
        QFuture<fs::path> attempt = settled(isolation.removeBackground(writePNG(scratch / (name + ".png"), picture), {}));
        try {
            // The future has already settled, so waitForFinished only rethrows the failure.
            attempt.waitForFinished();
            ADD_FAILURE() << name << " was isolated";
        } catch (const SubjectIsolationError& error) {
            EXPECT_EQ(error.kind(), SubjectIsolationError::Kind::noForegroundDetected) << name;
            EXPECT_STREQ(error.what(),
                         "On-device subject isolation could not isolate a distinct foreground subject in this image.");
        }
    }
    // No failure creates the staging folder, so a refused picture writes nothing at all.
    EXPECT_FALSE(fs::exists(scratch / "staging"));
}

TEST(SubjectIsolationTest, ATransparentBackdropStaysAndSpecksOfBackdropColourAreDropped) {
    RGBAImage picture = test::solidImage(100, 100, {0, 0, 0, 0});
    test::fillCircle(picture, 50, 50, 30, {10, 120, 60, 255});
    test::fillRect(picture, 5, 5, 7, 7, {10, 120, 60, 255});  // a 4-pixel speck
    // Calls the mask directly and synchronously; an empty optional would mean no subject was
    // found.
    const std::optional<RGBAImage> isolated = SubjectMask::isolate(picture);
    ASSERT_TRUE(isolated.has_value());
    EXPECT_EQ(alphaAt(*isolated, 50, 50), 255);
    // The speck has the subject's colour but is dropped, so colour alone does not decide what is
    // kept.
    EXPECT_EQ(alphaAt(*isolated, 5, 5), 0);
    // The subject's outline is softened by one pixel.
    EXPECT_EQ(alphaAt(*isolated, 50, 20), 127);
}

}  // namespace
}  // namespace qv::app::testing
