/*
 * Checks that loadStraightRGBA turns images upright from their orientation, whether it comes from
 * an EXIF block in PNG, JPEG or WebP or from a TIFF orientation tag, and that values outside 1 to
 * 8 or damaged EXIF leave the image as stored. landing gives where each source pixel should end
 * up, and expectOriented checks the swapped or kept size and then every pixel against it.
 */
#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"
#include "base/imaging/tests/fixtures.h"

namespace qv {
namespace {

using namespace imaging_test;

// Where source pixel (x, y) of a w x h frame lands for each EXIF orientation.
std::pair<std::int64_t, std::int64_t> landing(std::uint32_t o, std::int64_t x, std::int64_t y, std::int64_t w,
                                              std::int64_t h) {
    // Values 2 to 4 mirror and keep the size; 5 to 8 transpose, so the output width is h. Example:
    // 6 on a 4 x 3 frame sends (0, 0) to (2, 0), the top-right corner, which is a clockwise
    // quarter turn. 0, 1, 9 and any other value leave the pixel in place.
    switch (o) {
        case 2:
            return {w - 1 - x, y};
        case 3:
            return {w - 1 - x, h - 1 - y};
        case 4:
            return {x, h - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {h - 1 - y, x};
        case 7:
            return {h - 1 - y, w - 1 - x};
        case 8:
            return {y, w - 1 - x};
        default:
            return {x, y};
    }
}

// ASSERT ends this helper at the first wrong size or pixel, so one bad orientation reports a
// single failure rather than one per pixel.
void expectOriented(const RGBAImage& stored, std::uint32_t o, const RGBAImage& decoded) {
    const bool swaps = o >= 5 && o <= 8;
    ASSERT_EQ(decoded.width, swaps ? stored.height : stored.width) << "orientation " << o;
    ASSERT_EQ(decoded.height, swaps ? stored.width : stored.height) << "orientation " << o;
    for (std::int64_t y = 0; y < stored.height; ++y) {
        for (std::int64_t x = 0; x < stored.width; ++x) {
            const auto [ox, oy] = landing(o, x, y, stored.width, stored.height);
            ASSERT_EQ(pixel(decoded, ox, oy), pixel(stored, x, y))
                << "orientation " << o << " at " << x << "," << y;
        }
    }
}

TEST(Orientation, EveryValueFromPNGExifLandsUpright) {
    const RGBAImage stored = makePicture(4, 3, false);
    // 0 and 9 lie outside 1 to 8 and must be ignored; o % 2 alternates the byte order so both big-
    // and little-endian blocks are parsed.
    for (std::uint32_t o = 0; o <= 9; ++o) {
        PNGOptions options;
        options.exif = exifBlock(o, o % 2 == 0, false);
        expectOriented(stored, o, ImageCodec::loadStraightRGBA(writePNGFile(stored, options), "o.png"));
    }
}

TEST(Orientation, JPEGExifSegmentRotatesTheFrame) {
    // 4 x 2 blocks of 8 x 8 flat grey survive JPEG exactly enough to tell them apart.
    RGBAImage blocks{std::vector<std::uint8_t>(32 * 16 * 4), 32, 16};
    for (std::int64_t y = 0; y < 16; ++y) {
        for (std::int64_t x = 0; x < 32; ++x) {
            // Levels are 20 plus 28 per block index, so the top row is 20, 48, 76, 104 and the
            // bottom row 132 to 216, far apart next to the tolerance of 2.
            const auto level = static_cast<std::uint8_t>(20 + 28 * ((x / 8) + 4 * (y / 8)));
            std::uint8_t* p = blocks.pixels.data() + (y * 32 + x) * 4;
            p[0] = p[1] = p[2] = level, p[3] = 255;
        }
    }
    JPEGOptions options;
    options.grey = true;
    options.quality = 100;
    for (bool bigEndian : {true, false}) {
        // Unlike the PNG blocks, these carry the prefix flag, and both byte orders are tried.
        options.exif = exifBlock(6, bigEndian, true);
        const RGBAImage decoded = ImageCodec::loadStraightRGBA(writeJPEGFile(blocks, options), "o6.jpg");
        ASSERT_EQ(decoded.width, 16);
        ASSERT_EQ(decoded.height, 32);
        // The top row is the source's left column read from bottom to top.
        EXPECT_NEAR(pixel(decoded, 4, 4)[0], pixel(blocks, 4, 12)[0], 2);
        // Orientation 6 takes decoded (x, y) from source (x, 15 - x)... more exactly, decoded (12,
        // 4) comes from source (4, 3) and decoded (4, 28) from source (28, 11); each compare uses
        // a pixel in the same 8 x 8 block, away from block edges.
        EXPECT_NEAR(pixel(decoded, 12, 4)[0], pixel(blocks, 4, 4)[0], 2);
        EXPECT_NEAR(pixel(decoded, 4, 28)[0], pixel(blocks, 28, 12)[0], 2);
    }
    // Out-of-range values must leave the 32 x 16 frame unrotated.
    for (std::uint32_t o : {0u, 9u}) {
        options.exif = exifBlock(o, true, true);
        const RGBAImage decoded =
            ImageCodec::loadStraightRGBA(writeJPEGFile(blocks, options), "as-stored.jpg");
        EXPECT_EQ(decoded.width, 32) << o;
        EXPECT_EQ(decoded.height, 16) << o;
    }
}

TEST(Orientation, TIFFTagAndWebPExifChunk) {
    const RGBAImage stored = makePicture(5, 3, false);
    // 3, 5 and 8 cover a half turn, a plain transpose and a counter-clockwise quarter turn, read
    // from the TIFF tag rather than from EXIF.
    for (std::uint16_t o : {3, 5, 8}) {
        TIFFOptions options;
        options.orientation = o;
        expectOriented(stored, o, ImageCodec::loadStraightRGBA(writeTIFFFile(stored, options), "o.tif"));
    }
    // The WebP half needs both tools; without them the TIFF checks still ran and the test is
    // reported as skipped.
    if (!toolAvailable("cwebp") || !toolAvailable("webpmux"))
        GTEST_SKIP() << "webp tools missing";
    const TempDir dir;
    const auto png = dir.write("in.png", writePNGFile(stored));
    const auto exif = dir.write("o7.exif", exifBlock(7, false, false));
    // Lossless encoding keeps pixels exact, so expectOriented can demand equality after webpmux
    // attaches the little-endian orientation 7 block.
    ASSERT_TRUE(runTool("cwebp -quiet -lossless " + png.string() + " -o " + dir.file("a.webp").string()));
    ASSERT_TRUE(runTool("webpmux -set exif " + exif.string() + " " + dir.file("a.webp").string() + " -o " +
                        dir.file("b.webp").string()));
    expectOriented(stored, 7, ImageCodec::loadStraightRGBA(dir.file("b.webp")));
}

TEST(Orientation, DamagedExifBlockIsIgnored) {
    const RGBAImage stored = makePicture(4, 2, false);
    Bytes exif = exifBlock(6, true, false);
    // Cuts of 9 bytes, 20 bytes and all but the last 8 must give the image exactly as stored, not
    // a failure or a guessed rotation.
    for (std::size_t keep : {std::size_t{9}, std::size_t{20}, exif.size() - 8}) {
        PNGOptions options;
        options.exif = Bytes(exif.begin(), exif.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_EQ(ImageCodec::loadStraightRGBA(writePNGFile(stored, options), "cut.png"), stored) << keep;
    }
    Bytes pointsOutside = exif;
    pointsOutside[7] = 200;  // IFD0 offset beyond the block
    PNGOptions options;
    options.exif = pointsOutside;
    EXPECT_EQ(ImageCodec::loadStraightRGBA(writePNGFile(stored, options), "far.png"), stored);
}

}  // namespace
}  // namespace qv
