/*
 * Encodes RGBA frames as an endlessly looping animated GIF through giflib, writing into a memory
 * vector. Each frame is first premultiplied, which also checks its shape. The logical screen takes
 * the largest width and height of all frames. A Netscape loop extension is written first, then
 * each frame's control block, its own 256-entry median-cut palette and its index rows. Pixels with
 * alpha below 128 map to the last palette entry, which is marked transparent. Any giflib failure
 * becomes the same encoding error.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/imaging/gif_palette.h"
#include "base/imaging/image_codec.h"

namespace qv {

using imaging_detail::medianCutPalette;
using imaging_detail::NearestColour;
using imaging_detail::PaletteColour;

namespace {

constexpr int kPaletteSize = 256;
// Pixels below this alpha become the transparent palette entry; GIF has no partial alpha.
constexpr std::uint8_t kOpaqueThreshold = 128;
// GIF stores its sizes in 16-bit fields.
constexpr std::int64_t kMaxGifSide = 65535;

// This is giflib's output callback. It appends to the vector given to EGifOpen as user data, and
// returning length reports every byte as written.
int writeToBuffer(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Closes the GIF handle when encoding leaves by an exception.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
using GifWriter = std::unique_ptr<GifFileType, GifCloser>;

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

struct IndexedFrame {
    std::vector<GifByteType> indices;
    // Entries beyond the colours median cut returns stay black.
    GifColorType palette[kPaletteSize] = {};
    int transparentIndex = NO_TRANSPARENT_COLOR;
};

[[noreturn]] void failFinalize() {
    throw ImageCodecError::encodingFailed("Failed to finalize animated GIF");
}

IndexedFrame indexFrame(const PremultipliedImage& frame) {
    const std::int64_t count = frame.width * frame.height;
    // Colours are taken straight (premultiplication undone) so translucent edges keep their hue.
    std::vector<std::uint8_t> straight = frame.pixels;
    ImageCodec::unpremultiplyInPlace(straight, count);
    auto rgbAt = [&](std::int64_t i) {
        const std::uint8_t* p = straight.data() + i * 4;
        return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    };
    auto visible = [&](std::int64_t i) {
        return straight[static_cast<std::size_t>(i * 4 + 3)] >= kOpaqueThreshold;
    };

    std::vector<std::uint32_t> visibleColours;
    visibleColours.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        if (visible(i))
            visibleColours.push_back(rgbAt(i));
    }
    // When any pixel falls below the threshold, one entry is reserved for transparency, so median
    // cut is asked for 255 colours.
    const bool hasTransparency = static_cast<std::int64_t>(visibleColours.size()) < count;
    const std::vector<PaletteColour> palette =
        medianCutPalette(std::move(visibleColours), hasTransparency ? kPaletteSize - 1 : kPaletteSize);

    IndexedFrame out;
    for (std::size_t i = 0; i < palette.size(); ++i)
        out.palette[i] = {palette[i][0], palette[i][1], palette[i][2]};
    if (hasTransparency)
        out.transparentIndex = kPaletteSize - 1;
    out.indices.resize(static_cast<std::size_t>(count));
    NearestColour nearest(palette);
    for (std::int64_t i = 0; i < count; ++i) {
        // The transparent index is only used when hasTransparency is true. Without transparency
        // every pixel is visible and takes its nearest colour.
        out.indices[i] =
            visible(i) ? nearest.indexOf(rgbAt(i)) : static_cast<GifByteType>(out.transparentIndex);
    }
    return out;
}

void putLoopForever(GifFileType* gif) {
    // This is the Netscape application extension. Sub-block 1 followed by a little-endian loop
    // count of 0 means loop forever.
    static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoopCountZero[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif, sizeof kApplication, kApplication) != GIF_OK ||
        EGifPutExtensionBlock(gif, sizeof kLoopCountZero, kLoopCountZero) != GIF_OK ||
        EGifPutExtensionTrailer(gif) != GIF_OK)
        failFinalize();
}

void putFrame(GifFileType* gif, const PremultipliedImage& frame, int delayHundredths) {
    const IndexedFrame indexed = indexFrame(frame);
    GraphicsControlBlock control{};
    // Transparent areas must show the background, not what the previous frame left there.
    control.DisposalMode =
        indexed.transparentIndex == NO_TRANSPARENT_COLOR ? DISPOSE_DO_NOT : DISPOSE_BACKGROUND;
    control.UserInputFlag = false;
    control.DelayTime = delayHundredths;
    control.TransparentColor = indexed.transparentIndex;
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK)
        failFinalize();

    // The unique_ptr frees the colour map when putFrame returns, including when failFinalize
    // throws.
    const std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(kPaletteSize, indexed.palette));
    if (!map)
        failFinalize();
    const int width = static_cast<int>(frame.width);
    const int height = static_cast<int>(frame.height);
    // Each frame is placed at the screen's top-left corner, not interlaced.
    if (EGifPutImageDesc(gif, 0, 0, width, height, false, map.get()) != GIF_OK)
        failFinalize();
    for (int y = 0; y < height; ++y) {
        // const_cast is needed only because EGifPutLine takes a non-const pointer.
        auto* row = const_cast<GifPixelType*>(indexed.indices.data() + static_cast<std::size_t>(y) * width);
        if (EGifPutLine(gif, row, width) != GIF_OK)
            failFinalize();
    }
}

}  // namespace

std::vector<std::uint8_t> ImageCodec::encodeAnimatedGIF(const std::vector<RGBAImage>& frames,
                                                        double delaySeconds) {
    if (frames.empty())
        throw ImageCodecError::encodingFailed("No frames supplied for GIF encoding");
    std::vector<PremultipliedImage> premultiplied;
    premultiplied.reserve(frames.size());
    std::int64_t screenWidth = 0;
    std::int64_t screenHeight = 0;
    for (const RGBAImage& frame : frames) {
        // Throws if a frame's pixel buffer does not match its size.
        premultiplied.push_back(makePremultipliedImage(frame));
        screenWidth = std::max(screenWidth, frame.width);
        screenHeight = std::max(screenHeight, frame.height);
    }
    // The sides are later cast to int for giflib, so they are capped first.
    if (screenWidth > kMaxGifSide || screenHeight > kMaxGifSide)
        failFinalize();
    // For example, 0.125 s rounds to 13 hundredths. A negative or NaN delay gives 0, and anything
    // above 655.35 s is clamped to 65535.
    const double hundredths = std::round(delaySeconds * 100.0);
    const int delay = hundredths >= 0.0 ? static_cast<int>(std::min(hundredths, 65535.0)) : 0;

    std::vector<std::uint8_t> out;
    int error = 0;
    GifWriter gif(EGifOpen(&out, writeToBuffer, &error));
    if (!gif)
        throw ImageCodecError::encodingFailed("Failed to initialize GIF destination");
    // Requests GIF89 output, since the control and application extensions belong to that version.
    EGifSetGifVersion(gif.get(), true);
    if (EGifPutScreenDesc(gif.get(), static_cast<int>(screenWidth), static_cast<int>(screenHeight), 8, 0,
                          nullptr) != GIF_OK)
        failFinalize();
    putLoopForever(gif.get());
    for (const PremultipliedImage& frame : premultiplied) putFrame(gif.get(), frame, delay);
    // Released from the unique_ptr so that this close's result can be checked and the deleter does
    // not close the handle a second time.
    GifFileType* finished = gif.release();
    if (EGifCloseFile(finished, &error) != GIF_OK)
        failFinalize();

    // If the header still reads GIF87a, it is rewritten to GIF89a, the version that defines the
    // extensions written above.
    if (out.size() >= 6 && std::memcmp(out.data(), "GIF87a", 6) == 0)
        std::memcpy(out.data(), "GIF89a", 6);
    return out;
}

}  // namespace qv
