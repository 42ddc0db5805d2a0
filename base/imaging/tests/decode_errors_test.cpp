/*
 * Checks the messages ImageCodec::loadStraightRGBA gives when it cannot load: files that cannot be
 * opened, bytes of no known format, truncated or corrupted files, empty sizes, and sizes above the
 * pixel cap. Byte inputs carry the caller's label in the message, while path inputs name the file.
 * Every failure is expected as an ImageCodecError of kind invalidImage. Valid files come from the
 * fixture writers and are then cut or patched at fixed byte offsets.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "base/imaging/image_codec.h"
#include "base/imaging/tests/fixtures.h"

namespace qv {
namespace {

using namespace imaging_test;

// Returns the message, or "loaded" when nothing is thrown, so one EXPECT_EQ covers both outcomes;
// an exception of another type is not caught and fails the test.
std::string loadFailure(const Bytes& bytes, const std::string& label) {
    try {
        ImageCodec::loadStraightRGBA(bytes, label);
    } catch (const ImageCodecError& error) {
        EXPECT_EQ(error.kind, ImageCodecError::Kind::invalidImage);
        return error.what();
    }
    return "loaded";
}

std::string loadFailure(const std::filesystem::path& path) {
    try {
        ImageCodec::loadStraightRGBA(path);
    } catch (const ImageCodecError& error) {
        EXPECT_EQ(error.kind, ImageCodecError::Kind::invalidImage);
        return error.what();
    }
    return "loaded";
}

// Keeps the first keep bytes; keep must not exceed the size.
Bytes cut(const Bytes& bytes, std::size_t keep) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
}

void putBigEndian32(Bytes& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The IHDR size fields are rewritten and the chunk's CRC mended, so only the size is wrong.
Bytes pngClaimingSize(std::uint32_t width, std::uint32_t height) {
    Bytes png = writePNGFile(makePicture(4, 4, false));
    // The PNG signature is 8 bytes, followed by IHDR's 4-byte length and 4-byte type, so the width
    // sits at 16 and the height at 20.
    putBigEndian32(png, 16, width);
    putBigEndian32(png, 20, height);
    // The CRC covers IHDR's type and its 13 data bytes, 17 bytes from offset 12, and it sits right
    // after them at 29.
    putBigEndian32(png, 29, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), png.data() + 12, 17)));
    return png;
}

TEST(DecodeErrors, FilesThatCannotBeOpened) {
    const TempDir dir;
    const auto missing = dir.file("missing.png");
    // Missing, unnamed, non-image and empty files all give the same open message with the full
    // path, unlike the byte loader's decode message.
    EXPECT_EQ(loadFailure(missing), "Could not open image at " + missing.string());
    EXPECT_EQ(loadFailure(dir.file("")), "Could not open image at " + dir.file("").string());
    const auto text = dir.write("notes.png", Bytes{'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(loadFailure(text), "Could not open image at " + text.string());
    const auto empty = dir.write("empty.jpg", Bytes{});
    EXPECT_EQ(loadFailure(empty), "Could not open image at " + empty.string());
}

TEST(DecodeErrors, BytesThatAreNoImage) {
    // With bytes, empty or unrecognised input is reported under the caller's label.
    EXPECT_EQ(loadFailure(Bytes{}, "upload"), "Could not decode image data (upload)");
    EXPECT_EQ(loadFailure(Bytes{'<', 's', 'v', 'g', '>'}, "drop.svg"),
              "Could not decode image data (drop.svg)");
    EXPECT_EQ(loadFailure(Bytes{'G', 'I', 'F', '8', '9', 'a'}, "anim"), "Could not decode image data (anim)");
}

TEST(DecodeErrors, TruncatedFilesOfEveryFormat) {
    const RGBAImage picture = makePicture(32, 24, true);
    const Bytes png = writePNGFile(picture);
    const Bytes jpeg = writeJPEGFile(picture);
    const Bytes tiff = writeTIFFFile(picture);
    const Bytes bmp = writeBMPFile(picture, BMPKind::bitfields32WithAlpha);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"png header only", cut(png, 8)},
        {"png mid data", cut(png, png.size() / 2)},
        {"png no IEND", cut(png, png.size() - 12)},
        {"jpeg header only", cut(jpeg, 3)},
        {"jpeg mid scan", cut(jpeg, jpeg.size() / 2)},
        {"tiff header", cut(tiff, 8)},
        {"tiff mid strip", cut(tiff, tiff.size() / 3)},
        {"bmp header", cut(bmp, 20)},
        {"bmp mid pixels", cut(bmp, bmp.size() - 10)},
    };
    // The WebP cases are added only when cwebp exists and succeeds, so the test still runs without
    // it.
    if (toolAvailable("cwebp")) {
        const TempDir dir;
        const auto in = dir.write("in.png", png);
        if (runTool("cwebp -quiet -q 70 " + in.string() + " -o " + dir.file("a.webp").string())) {
            const Bytes webp = readFile(dir.file("a.webp"));
            cases.push_back({"webp header", cut(webp, 12)});
            cases.push_back({"webp mid data", cut(webp, webp.size() / 2)});
        }
    }
    for (const auto& c : cases) {
        // Every case uses the label "photo.png" whatever its real format, so the message shows
        // only that the label is passed through.
        const std::string message = loadFailure(c.bytes, "photo.png");
        // A PNG whose pixels are complete still loads when only its closing chunk is missing.
        if (std::string(c.name) == "png no IEND") {
            EXPECT_EQ(message, "loaded") << c.name;
        } else {
            EXPECT_EQ(message, "Could not decode image frame (photo.png)") << c.name;
        }
    }
}

TEST(DecodeErrors, CorruptData) {
    Bytes png = writePNGFile(makePicture(8, 8, false));
    png[45] ^= 0x55;  // inside IDAT: the CRC no longer matches
    EXPECT_EQ(loadFailure(png, "bad.png"), "Could not decode image frame (bad.png)");

    Bytes bmp = writeBMPFile(makePicture(4, 4, false), BMPKind::rgb24);
    // Byte 28 is the bits-per-pixel field: 14 bytes of file header plus 14 bytes into the info
    // header.
    bmp[28] = 7;  // bits per pixel nobody writes
    EXPECT_EQ(loadFailure(bmp, "odd.bmp"), "Could not decode image frame (odd.bmp)");
    Bytes bmpCompression = writeBMPFile(makePicture(4, 4, false), BMPKind::rgb24);
    // Byte 30 is the compression field, right after bits per pixel.
    bmpCompression[30] = 4;  // embedded JPEG
    EXPECT_EQ(loadFailure(bmpCompression, "odd.bmp"), "Could not decode image frame (odd.bmp)");

    Bytes tiff = writeTIFFFile(makePicture(4, 4, false));
    // Bytes 4 to 7 hold the offset of the first image directory.
    tiff[4] = 0xff, tiff[5] = 0xff, tiff[6] = 0xff, tiff[7] = 0x7f;  // first directory far beyond the file
    EXPECT_EQ(loadFailure(tiff, "lost.tif"), "Could not decode image frame (lost.tif)");
}

TEST(DecodeErrors, EmptyDimensionsAreNamed) {
    const TempDir dir;
    const auto zeroWide = dir.write("photo.png", pngClaimingSize(0, 4));
    // A path load labels this message with the file name alone, not the full path used by open
    // failures.
    EXPECT_EQ(loadFailure(zeroWide), "Image has empty dimensions (photo.png)");
    EXPECT_EQ(loadFailure(pngClaimingSize(4, 0), "clip"), "Image has empty dimensions (clip)");
    Bytes bmp = writeBMPFile(makePicture(4, 4, false), BMPKind::rgb24);
    // Bytes 22 to 25 hold the info header's height.
    bmp[22] = bmp[23] = bmp[24] = bmp[25] = 0;  // height 0
    EXPECT_EQ(loadFailure(bmp, "flat.bmp"), "Image has empty dimensions (flat.bmp)");
}

TEST(DecodeErrors, SizesBeyondThePixelCapAreRefusedBeforeDecoding) {
    // A few hundred bytes claiming 2^31 x 2^31 pixels (or just over the cap) must fail at once.
    const std::string tooLarge = "Image is too large to decode (huge): ";
    EXPECT_EQ(loadFailure(pngClaimingSize(0x7fffffff, 0x7fffffff), "huge"),
              tooLarge + "2147483647 x 2147483647 pixels, the limit is 268435456");
    // 16385 * 16384 is one row over the limit, so refusal begins just above it.
    EXPECT_EQ(loadFailure(pngClaimingSize(16385, 16384), "huge"),
              tooLarge + "16385 x 16384 pixels, the limit is 268435456");
    Bytes bmp = writeBMPFile(makePicture(4, 4, false), BMPKind::rgb24);
    // Bytes 18 to 25 hold the little-endian width and height; the 0x7f top bytes make each
    // 2147483647.
    for (int i = 18; i < 26; ++i) bmp[i] = 0xff;
    bmp[21] = bmp[25] = 0x7f;  // 2147483647 wide and high
    EXPECT_EQ(loadFailure(bmp, "huge"), tooLarge + "2147483647 x 2147483647 pixels, the limit is 268435456");
    // Just under the cap passes the size check and fails, without decoding, because the
    // file is far too small to hold that many rows.
    EXPECT_EQ(loadFailure(pngClaimingSize(16384, 16384), "huge"), "Could not decode image frame (huge)");
    // 16000 * 16000 = 256000000 is under the limit, so this patched JPEG must fail in decoding
    // instead.
    Bytes jpeg = writeJPEGFile(makePicture(16, 16, false));
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        // 0xff 0xc0 is the SOF0 marker. After its 2-byte length and 1-byte precision, the height
        // is at i+5 and the width at i+7, both big-endian.
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            jpeg[i + 5] = jpeg[i + 7] = 0x3e, jpeg[i + 6] = jpeg[i + 8] = 0x80;  // 16000 x 16000
            break;
        }
    }
    EXPECT_EQ(loadFailure(jpeg, "huge"), "Could not decode image frame (huge)");

    Bytes tall = writeBMPFile(makePicture(4, 4, false), BMPKind::rgb24);
    // 4 * 16777220 = 67108880 pixels is under the limit, so the short file must fail as a decode
    // error.
    tall[25] = 1;  // 16777220 rows of which the file holds 4
    EXPECT_EQ(loadFailure(tall, "tall.bmp"), "Could not decode image frame (tall.bmp)");

    // Found by fuzzing: a run-length BMP of a few bytes claiming 3 x 67108866 pixels whose
    // stream stops early used to zero-fill 800 MB before noticing.
    Bytes rle = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 8, 0, 0,   0,   40,  0, 0, 0, 3, 0, 0, 0, 2,
                 0,   0,   4, 1, 0, 8, 0, 1, 0, 0, 0,           0, 0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0,
                 2,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,           0, 255, 255, 255, 0, 2, 1, 0, 0, 3, 1};
    // 3 * 67108866 = 201326598 is under the limit, so this too must be caught while decoding.
    EXPECT_EQ(loadFailure(rle, "bomb.bmp"), "Could not decode image frame (bomb.bmp)");
    // Writing back the real 4 x 4 size loads, which shows that the CRC mending is right and that
    // the failures above come from the sizes alone.
    EXPECT_EQ(loadFailure(pngClaimingSize(4, 4), "same"), "loaded");
}

}  // namespace
}  // namespace qv
