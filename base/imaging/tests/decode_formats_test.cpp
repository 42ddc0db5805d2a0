/*
 * Checks that loadStraightRGBA turns each supported format and storage variant into the same
 * straight RGBA record. Inputs come from the fixture writers and, when installed, from cwebp,
 * webpmux, dwebp, djpeg and tiffcp; a test that needs a missing tool skips at that point. Pictures
 * with alpha are expected to decode to settled(picture), the result of one premultiply and
 * unpremultiply. Lossy results are compared with a reference decoder or within a tolerance.
 * Embedded ICC profiles are expected to be converted to sRGB, and unreadable ones to be ignored.
 */
#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"
#include "base/imaging/tests/fixtures.h"

namespace qv {
namespace {

using namespace imaging_test;

RGBAImage load(const Bytes& bytes) {
    return ImageCodec::loadStraightRGBA(bytes, "fixture");
}

TEST(DecodePNG, GivesSettledStraightPixels) {
    const RGBAImage picture = makePicture(9, 6, true);
    const RGBAImage decoded = load(writePNGFile(picture));
    EXPECT_EQ(decoded, settled(picture));
    // A transparent pixel loses whatever colour the file holds under it.
    ASSERT_EQ(picture.pixels[7], 0);
    EXPECT_NE(picture.pixels[4], 0);
    EXPECT_EQ(pixel(decoded, 1, 0), (std::vector<int>{0, 0, 0, 0}));
}

TEST(DecodePNG, EveryStorageLayoutGivesTheSamePicture) {
    const RGBAImage picture = makePicture(9, 7, true);
    for (PNGLayout layout :
         {PNGLayout::palette8WithTransparency, PNGLayout::rgba16, PNGLayout::interlacedRGBA8}) {
        PNGOptions options;
        options.layout = layout;
        EXPECT_EQ(load(writePNGFile(picture, options)), settled(picture)) << static_cast<int>(layout);
    }
    PNGOptions grey;
    grey.layout = PNGLayout::grey8;
    const RGBAImage decoded = load(writePNGFile(picture, grey));
    for (std::int64_t x = 0; x < picture.width; ++x) {
        // The grey writer stores the red channel, so the expected level is the red at row 2, with
        // an opaque alpha.
        const int level = picture.pixels[(2 * picture.width + x) * 4];
        EXPECT_EQ(pixel(decoded, x, 2), (std::vector<int>{level, level, level, 255}));
    }
}

TEST(DecodeJPEG, MatchesTheReferenceDecoderAndIsOpaque) {
    if (!toolAvailable("djpeg"))
        GTEST_SKIP() << "djpeg missing";
    const TempDir dir;
    const RGBAImage picture = makePicture(24, 16, false);
    const auto jpeg = dir.write("in.jpg", writeJPEGFile(picture));
    // The reference BMP is read back through the codec's own BMP path, so the two decodes can be
    // compared exactly.
    ASSERT_TRUE(runTool("djpeg -bmp -outfile " + dir.file("ref.bmp").string() + " " + jpeg.string()));
    const RGBAImage decoded = ImageCodec::loadStraightRGBA(jpeg);
    EXPECT_EQ(decoded, load(readFile(dir.file("ref.bmp"))));
    // Starting at 3 and stepping by 4 visits only alpha bytes.
    for (std::size_t i = 3; i < decoded.pixels.size(); i += 4) ASSERT_EQ(decoded.pixels[i], 255);
}

TEST(DecodeJPEG, InvertedCMYKBecomesRGB) {
    JPEGOptions options;
    options.invertedCMYK = true;
    options.quality = 100;
    // The writer stores R, G, B and a fourth value of 255 as CMYK; the test expects the decoder to
    // treat this as inverted CMYK, so the three values come back within 2.
    const RGBAImage decoded = load(writeJPEGFile(solidImage(16, 16, 200, 40, 90, 255), options));
    const auto p = pixel(decoded, 8, 8);
    EXPECT_NEAR(p[0], 200, 2);
    EXPECT_NEAR(p[1], 40, 2);
    EXPECT_NEAR(p[2], 90, 2);
    EXPECT_EQ(p[3], 255);
}

TEST(DecodeWebP, LosslessStillAndAnimationMatchPNG) {
    if (!toolAvailable("cwebp") || !toolAvailable("webpmux"))
        GTEST_SKIP() << "webp tools missing";
    const TempDir dir;
    const RGBAImage picture = makePicture(10, 7, true);
    const auto png = dir.write("in.png", writePNGFile(picture));
    const auto other = dir.write("other.png", writePNGFile(solidImage(10, 7, 1, 2, 3, 255)));
    const auto still = dir.file("still.webp");
    // -exact keeps the colour under transparent pixels in the file, so the cleared colour in the
    // result comes from the decoder.
    ASSERT_TRUE(runTool("cwebp -quiet -lossless -exact " + png.string() + " -o " + still.string()));
    ASSERT_TRUE(
        runTool("cwebp -quiet -lossless " + other.string() + " -o " + dir.file("other.webp").string()));
    EXPECT_EQ(ImageCodec::loadStraightRGBA(still), settled(picture));

    const auto animated = dir.file("animated.webp");
    ASSERT_TRUE(runTool("webpmux -frame " + still.string() + " +100 -frame " +
                        dir.file("other.webp").string() + " +100 -loop 0 -o " + animated.string()));
    EXPECT_EQ(ImageCodec::loadStraightRGBA(animated), settled(picture));  // first frame only
}

TEST(DecodeWebP, LossyMatchesTheReferenceDecoder) {
    if (!toolAvailable("cwebp") || !toolAvailable("dwebp"))
        GTEST_SKIP() << "webp tools missing";
    const TempDir dir;
    const auto png = dir.write("in.png", writePNGFile(makePicture(16, 12, false)));
    const auto webp = dir.file("lossy.webp");
    ASSERT_TRUE(runTool("cwebp -quiet -q 80 " + png.string() + " -o " + webp.string()));
    ASSERT_TRUE(runTool("dwebp -quiet " + webp.string() + " -o " + dir.file("ref.png").string()));
    // The PNG written by dwebp goes through the PNG path and is compared exactly.
    EXPECT_EQ(ImageCodec::loadStraightRGBA(webp), ImageCodec::loadStraightRGBA(dir.file("ref.png")));
}

TEST(DecodeTIFF, AlphaKindsAndCompressionsMatchPNG) {
    // Tall enough to be read in several bands of strips or tiles.
    const RGBAImage picture = makePicture(9, 150, true);
    const RGBAImage expected = settled(picture);
    // The writer uses two rows per strip, so 150 rows make 75 strips.
    EXPECT_EQ(load(writeTIFFFile(picture)), expected);
    TIFFOptions associated;
    associated.associatedAlpha = true;
    // With associated alpha the file holds premultiplied samples, yet the same straight result is
    // expected.
    EXPECT_EQ(load(writeTIFFFile(picture, associated)), expected);

    if (!toolAvailable("tiffcp"))
        GTEST_SKIP() << "tiffcp missing";
    const TempDir dir;
    const auto plain = dir.write("plain.tif", writeTIFFFile(picture));
    // LZW, Deflate and PackBits compression, and a 16 x 16 tiled layout.
    for (const std::string options : {"-c lzw", "-c zip", "-c packbits", "-t -w 16 -l 16"}) {
        const auto out = dir.file("converted.tif");
        ASSERT_TRUE(runTool("tiffcp " + options + " " + plain.string() + " " + out.string())) << options;
        EXPECT_EQ(ImageCodec::loadStraightRGBA(out), expected) << options;
    }
}

TEST(DecodeTIFF, ReadsOnlyTheFirstPage) {
    if (!toolAvailable("tiffcp"))
        GTEST_SKIP() << "tiffcp missing";
    const TempDir dir;
    const RGBAImage first = makePicture(5, 4, false);
    const auto a = dir.write("a.tif", writeTIFFFile(first));
    const auto b = dir.write("b.tif", writeTIFFFile(solidImage(3, 3, 9, 9, 9, 255)));
    const auto both = dir.file("both.tif");
    ASSERT_TRUE(runTool("tiffcp " + a.string() + " " + b.string() + " " + both.string()));
    // first is opaque, so settled would change nothing and a plain comparison is exact.
    EXPECT_EQ(ImageCodec::loadStraightRGBA(both), first);
}

// Quantises each colour channel to 5 bits and expands it back as (q * 255 + 15) / 31, the values a
// 5-5-5 BMP can hold; for example, 200 >> 3 = 25 gives 6390 / 31 = 206.
RGBAImage fiveBitPicture() {
    RGBAImage picture = makePicture(7, 5, false);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        if (i % 4 != 3)
            picture.pixels[i] = static_cast<std::uint8_t>(((picture.pixels[i] >> 3) * 255 + 15) / 31);
    }
    return picture;
}

// Leaves at most `colours` distinct colours, few enough for the 8-bit and 4-bit palette writers,
// and keeps every alpha at 255.
RGBAImage fewColourPicture(int colours) {
    RGBAImage picture = makePicture(11, 6, false);
    for (std::int64_t i = 0; i < picture.width * picture.height; ++i) {
        const int k = static_cast<int>(i * 7 % colours);
        picture.pixels[i * 4] = static_cast<std::uint8_t>(k * 13);
        picture.pixels[i * 4 + 1] = static_cast<std::uint8_t>(255 - k * 5);
        picture.pixels[i * 4 + 2] = static_cast<std::uint8_t>(k * k);
    }
    return picture;
}

TEST(DecodeBMP, EveryLayoutMatchesThePicture) {
    struct Case {
        BMPKind kind;
        RGBAImage picture;
    };
    const std::vector<Case> cases = {
        {BMPKind::rgb24, makePicture(7, 5, false)},
        {BMPKind::topDown24, makePicture(6, 3, false)},
        {BMPKind::bitfields32WithAlpha, makePicture(5, 4, true)},
        {BMPKind::palette8, fewColourPicture(40)},
        {BMPKind::palette4, fewColourPicture(16)},
        {BMPKind::rgb555, fiveBitPicture()},
    };
    for (const auto& c : cases) {
        // settled changes only the bitfields case, the one picture with alpha.
        EXPECT_EQ(load(writeBMPFile(c.picture, c.kind)), settled(c.picture)) << static_cast<int>(c.kind);
    }
}

TEST(DecodeBMP, RunLengthEncodedPalette) {
    // 3 x 2, bottom-up: stored row 0 is "2 2 1", stored row 1 is "1 then nothing" (skipped pixels stay
    // clear).
    Bytes file = {'B', 'M', 0, 0,  0, 0, 0, 0, 0, 0, 14 + 40 + 12,
                  0,   0,   0, 40, 0, 0, 0, 3, 0, 0, 0,
                  2,   0,   0, 0,  1, 0, 8, 0, 1, 0, 0,
                  0,   0,   0, 0,  0, 0, 0, 0, 0, 0, 0,
                  0,   0,   3, 0,  0, 0, 0, 0, 0, 0};
    file.insert(file.end(), {0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0});  // black, red, blue
    file.insert(file.end(), {2, 2, 1, 1, 0, 0, 1, 1, 0, 1});
    const RGBAImage decoded = load(file);
    ASSERT_EQ(decoded.width, 3);
    ASSERT_EQ(decoded.height, 2);
    // The file is bottom-up, so image row 1 is stored row 0 and image row 0 is stored row 1.
    EXPECT_EQ(pixel(decoded, 0, 1), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(decoded, 1, 1), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(decoded, 2, 1), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(decoded, 0, 0), (std::vector<int>{255, 0, 0, 255}));
    // A pixel the stream skips decodes as fully transparent black.
    EXPECT_EQ(pixel(decoded, 1, 0), (std::vector<int>{0, 0, 0, 0}));
}

struct IccCase {
    const char* name;
    Bytes file;
};

TEST(DecodeICC, EmbeddedProfilesAreConvertedToSRGB) {
    // A linear value of 128 stored under a linear profile should come out as its sRGB encoding.
    const RGBAImage linearGrey = solidImage(8, 8, 128, 128, 128, 255);
    const int expected = linearToSRGB(128);
    // linearToSRGB(128) is 188, far from 128, so a decoder that ignores the profile fails this
    // check.
    ASSERT_GT(expected, 180);
    PNGOptions png;
    png.icc = linearRGBProfile();
    JPEGOptions jpeg;
    jpeg.icc = linearRGBProfile();
    jpeg.quality = 100;
    TIFFOptions tiff;
    tiff.icc = linearRGBProfile();
    PNGOptions greyPng;
    greyPng.layout = PNGLayout::grey8;
    greyPng.icc = linearGreyProfile();
    JPEGOptions greyJpeg;
    greyJpeg.grey = true;
    greyJpeg.icc = linearGreyProfile();
    greyJpeg.quality = 100;
    // The grey cases are one-channel PNG and JPEG files whose grey is expected as three equal
    // channels.
    const std::vector<IccCase> cases = {
        {"png", writePNGFile(linearGrey, png)},
        {"jpeg", writeJPEGFile(linearGrey, jpeg)},
        {"tiff", writeTIFFFile(linearGrey, tiff)},
        {"grey png", writePNGFile(linearGrey, greyPng)},
        {"grey jpeg", writeJPEGFile(linearGrey, greyJpeg)},
    };
    for (const auto& c : cases) {
        const auto p = pixel(load(c.file), 3, 3);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(p[ch], expected, 2) << c.name;
        EXPECT_EQ(p[3], 255) << c.name;
    }

    if (!toolAvailable("webpmux") || !toolAvailable("cwebp"))
        GTEST_SKIP() << "webp tools missing";
    const TempDir dir;
    const auto plainPng = dir.write("grey.png", writePNGFile(linearGrey));
    const auto icc = dir.write("linear.icc", linearRGBProfile());
    ASSERT_TRUE(
        runTool("cwebp -quiet -lossless " + plainPng.string() + " -o " + dir.file("a.webp").string()));
    ASSERT_TRUE(runTool("webpmux -set icc " + icc.string() + " " + dir.file("a.webp").string() + " -o " +
                        dir.file("b.webp").string()));
    // Only the red channel of the WebP result is checked.
    const auto p = pixel(ImageCodec::loadStraightRGBA(dir.file("b.webp")), 3, 3);
    EXPECT_NEAR(p[0], expected, 2);
}

TEST(DecodeICC, UnreadableProfileIsIgnored) {
    const RGBAImage picture = makePicture(4, 4, false);
    // An iCCP body is a name, a zero terminator and a compression-method byte, then a zlib stream;
    // here the stream inflates to 300 bytes that are not a profile.
    Bytes iccp = {'x', 0, 0};
    const Bytes junk = zlibCompress(Bytes(300, 7));
    iccp.insert(iccp.end(), junk.begin(), junk.end());
    // The picture is opaque, so the decode must equal it byte for byte.
    EXPECT_EQ(load(withChunkAfterHeader(writePNGFile(picture), "iCCP", iccp)), picture);
    JPEGOptions jpeg;
    jpeg.icc = Bytes(300, 7);
    // A junk JPEG profile must give the same pixels as no profile at all.
    EXPECT_EQ(load(writeJPEGFile(picture, jpeg)), load(writeJPEGFile(picture)));
}

}  // namespace
}  // namespace qv
