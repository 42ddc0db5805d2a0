/*
 * Implements ImageCodec's PNG and JPEG encoders on top of the raster writers. Both go through
 * encodeRaster, which checks the buffer's shape, scales the image down to fit maxDim when needed,
 * premultiplies it and hands it to the writer. The JPEG path first composites the image over
 * white, so that writer receives only opaque pixels.
 */
#include <cmath>

#include "base/imaging/alpha_math.h"
#include "base/imaging/image_codec.h"
#include "base/imaging/image_shape.h"
#include "base/imaging/raster_writers.h"

namespace qv {

using namespace imaging_detail;

namespace {

enum class RasterType { png, jpeg };

std::vector<std::uint8_t> encodeRaster(const RGBAImage& image, RasterType type,
                                       std::optional<std::int64_t> maxDim, double jpegQuality,
                                       ImageCodec::PNGCompression compression = ImageCodec::PNGCompression::standard) {
    // A buffer that doesn't match its size must not reach the resampler, which trusts it.
    if (!hasConsistentShape(image))
        throw ImageCodecError::encodingFailed("Failed to construct premultiplied image");
    const std::int64_t longest = std::max(image.width, image.height);
    RGBAImage resized;
    const RGBAImage* source = &image;
    // Scaling keeps the aspect ratio and never yields a zero side: 4000 x 3000 with maxDim 1000
    // gives 1000 x 750, and 10000 x 1 with maxDim 100 gives 100 x 1.
    if (maxDim && longest > *maxDim) {
        const double s = static_cast<double>(*maxDim) / static_cast<double>(longest);
        const auto w = std::max<std::int64_t>(
            1, static_cast<std::int64_t>(std::rint(s * static_cast<double>(image.width))));
        const auto h = std::max<std::int64_t>(
            1, static_cast<std::int64_t>(std::rint(s * static_cast<double>(image.height))));
        // false selects the triangle filter in resizeRGBA.
        resized = ImageCodec::resizeRGBA(image, w, h, false);
        source = &resized;
    }
    PremultipliedImage premultiplied = ImageCodec::makePremultipliedImage(*source);
    if (type == RasterType::png)
        return writePNG(std::move(premultiplied), compression);
    return writeJPEG(premultiplied, jpegQuality);
}

RGBAImage flattenOverWhite(const RGBAImage& image) {
    RGBAImage out = image;
    const std::size_t count = out.pixels.size() / 4;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = out.pixels.data() + i * 4;
        const std::uint32_t a = p[3];
        // A fully transparent pixel becomes white, whatever colour it carries.
        if (a == 0) {
            p[0] = p[1] = p[2] = 255;
        } else if (a != 255) {
            // Composites over white as c * a / 255 + (255 - a); black at alpha 128 becomes 32385 /
            // 255 = 127.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(divideBy255(p[c] * a + (255 - a) * 255));
        }
        p[3] = 255;
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> ImageCodec::encodePNG(const RGBAImage& image, std::optional<std::int64_t> maxDim,
                                                PNGCompression compression) {
    // The JPEG quality argument plays no part on the PNG path.
    return encodeRaster(image, RasterType::png, maxDim, 0.0, compression);
}

std::vector<std::uint8_t> ImageCodec::encodeJPEG(const RGBAImage& image, double quality,
                                                 std::optional<std::int64_t> maxDim) {
    // Written so that a NaN quality lands on the top of the range instead of reaching the encoder.
    const double q = quality <= 1.0 ? std::max(quality, 0.05) : 1.0;
    return encodeRaster(flattenOverWhite(image), RasterType::jpeg, maxDim, q);
}

}  // namespace qv
