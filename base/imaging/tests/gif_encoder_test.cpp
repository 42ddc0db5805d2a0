/*
 * Tests ImageCodec::encodeAnimatedGIF by decoding its output in memory with giflib and checking
 * the frame count, per-frame delay, the looping block, frame sizes, palette colours, transparency,
 * and the errors thrown for empty or malformed input. readGif feeds DGifOpen from a MemoryGif
 * cursor, slurp decodes every frame at once, and colourAt and loopsForever inspect the result.
 * Where gifsicle is installed, its info output serves as a second, independent check.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "base/imaging/image_codec.h"
#include "base/imaging/tests/fixtures.h"

namespace qv {
namespace {

using namespace imaging_test;

// Read cursor for readGif, reached through the decoder's UserData; the bytes must stay alive while
// giflib reads from it.
struct MemoryGif {
    const Bytes* bytes;
    std::size_t offset = 0;
};

// giflib input callback: copies up to length bytes from the current offset and advances it, so
// offset never passes the end; near the end it returns fewer bytes than asked, and 0 once
// exhausted.
int readGif(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<MemoryGif*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(length), source->bytes->size() - source->offset);
    std::memcpy(out, source->bytes->data() + source->offset, n);
    source->offset += n;
    return static_cast<int>(n);
}

// The error code from closing is dropped, because the tests only need the decoder released.
struct GifDeleter {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifReader = std::unique_ptr<GifFileType, GifDeleter>;

// Returns null when opening or decoding fails, so tests can ASSERT_TRUE on it; a failed open
// leaves gif null and the || skips DGifSlurp.
GifReader slurp(MemoryGif& source) {
    int error = 0;
    GifReader gif(DGifOpen(&source, readGif, &error));
    if (!gif || DGifSlurp(gif.get()) != GIF_OK)
        return nullptr;
    return gif;
}

// RasterBits holds one palette index per pixel of the frame's own rectangle, row-major with the
// frame's width; the frame's local colour map wins over the global one.
std::vector<int> colourAt(const GifFileType* gif, int frame, int x, int y) {
    const SavedImage& image = gif->SavedImages[frame];
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifColorType c = map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
    return {c.Red, c.Green, c.Blue};
}

// Finds the NETSCAPE2.0 application block among the first frame's extensions and reads the data
// sub-block after it: bytes {1, 0, 0} are sub-block id 1 and a loop count of 0, meaning repeat
// forever. The i + 1 bound keeps that following block in range.
bool loopsForever(const GifFileType* gif) {
    for (int i = 0; i + 1 < gif->SavedImages[0].ExtensionBlockCount; ++i) {
        const ExtensionBlock& app = gif->SavedImages[0].ExtensionBlocks[i];
        const ExtensionBlock& data = gif->SavedImages[0].ExtensionBlocks[i + 1];
        if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
            std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0)
            return data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
    }
    return false;
}

// A delay of 0.25 s must appear as 25, because GIF delays count hundredths of a second.
TEST(EncodeAnimatedGIF, LoopsForeverWithTheGivenDelay) {
    const std::vector<RGBAImage> frames = {solidImage(6, 4, 255, 0, 0, 255), solidImage(6, 4, 0, 255, 0, 255),
                                           solidImage(3, 2, 10, 20, 250, 255)};
    const Bytes gifBytes = ImageCodec::encodeAnimatedGIF(frames, 0.25);
    ASSERT_GE(gifBytes.size(), 6u);
    EXPECT_EQ(std::memcmp(gifBytes.data(), "GIF89a", 6), 0);
    MemoryGif source{&gifBytes};
    const GifReader gif = slurp(source);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->ImageCount, 3);
    EXPECT_TRUE(loopsForever(gif.get()));
    for (int i = 0; i < 3; ++i) {
        GraphicsControlBlock control;
        // Decodes frame i's graphic control extension; anything but GIF_OK means the frame has
        // none.
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), i, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, 25) << i;
    }
    // Frames keep their own sizes and flat colours come through exactly.
    EXPECT_EQ(gif->SavedImages[2].ImageDesc.Width, 3);
    EXPECT_EQ(gif->SavedImages[2].ImageDesc.Height, 2);
    EXPECT_EQ(colourAt(gif.get(), 0, 5, 3), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(colourAt(gif.get(), 1, 0, 0), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(colourAt(gif.get(), 2, 2, 1), (std::vector<int>{10, 20, 250}));

    // Without gifsicle, the test passes on the giflib checks alone.
    if (!toolAvailable("gifsicle"))
        return;
    const TempDir dir;
    const auto path = dir.write("anim.gif", gifBytes);
    EXPECT_EQ(std::system(("gifsicle -I " + path.string() + " | grep -q 'loop forever'").c_str()), 0);
    // grep -c counts frames reporting 'delay 0.25s', and the count must be exactly 3, one per
    // frame.
    EXPECT_EQ(
        std::system(("gifsicle -I " + path.string() + " | grep -c 'delay 0.25s' | grep -q '^3$'").c_str()),
        0);
}

// Red steps by 4 across and green by 4 down, so the 56 opaque columns by 64 rows hold 3584
// distinct colours, more than one palette can keep.
TEST(EncodeAnimatedGIF, ManyColoursAndTransparency) {
    RGBAImage gradient{std::vector<std::uint8_t>(64 * 64 * 4), 64, 64};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = gradient.pixels.data() + (y * 64 + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 4), p[1] = static_cast<std::uint8_t>(y * 4), p[2] = 128;
            p[3] = x < 8 ? 0 : 255;  // a clear band on the left
        }
    }
    const Bytes gifBytes = ImageCodec::encodeAnimatedGIF({gradient}, 0.1);
    MemoryGif source{&gifBytes};
    const GifReader gif = slurp(source);
    ASSERT_TRUE(gif);
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), 0, &control), GIF_OK);
    // Clear pixels are present, so the encoder must reserve a transparent index.
    ASSERT_NE(control.TransparentColor, NO_TRANSPARENT_COLOR);
    EXPECT_EQ(control.DelayTime, 10);
    const SavedImage& frame = gif->SavedImages[0];
    int worst = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int index = frame.RasterBits[y * 64 + x];
            if (x < 8) {
                // Clear pixels must all use the transparent index and no opaque pixel may, so
                // quantisation must not reuse that slot.
                ASSERT_EQ(index, control.TransparentColor) << x << "," << y;
                continue;
            }
            ASSERT_NE(index, control.TransparentColor) << x << "," << y;
            const auto c = colourAt(gif.get(), 0, x, y);
            // The largest channel error over all opaque pixels; e.g. x = 10, y = 3 expects (40,
            // 12, 128).
            worst = std::max({worst, std::abs(c[0] - x * 4), std::abs(c[1] - y * 4), std::abs(c[2] - 128)});
        }
    }
    EXPECT_LE(worst, 12);  // 3584 colours squeezed into 255 palette entries
}

TEST(EncodeAnimatedGIF, Failures) {
    try {
        // An empty frame list must throw encodingFailed with exactly this message.
        ImageCodec::encodeAnimatedGIF({}, 0.5);
        FAIL() << "encoded no frames";
    } catch (const ImageCodecError& error) {
        EXPECT_EQ(error.kind, ImageCodecError::Kind::encodingFailed);
        EXPECT_STREQ(error.what(), "No frames supplied for GIF encoding");
    }
    try {
        // RGBAImage{{1}, 1, 1} has one byte for a 1 x 1 frame that needs four, so building the
        // premultiplied image fails even though the first frame is valid.
        ImageCodec::encodeAnimatedGIF({solidImage(2, 2, 1, 1, 1, 255), RGBAImage{{1}, 1, 1}}, 0.5);
        FAIL() << "encoded a malformed frame";
    } catch (const ImageCodecError& error) {
        EXPECT_STREQ(error.what(), "Failed to construct premultiplied image");
    }
}

}  // namespace
}  // namespace qv
