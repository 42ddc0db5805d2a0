/*
 * Converts 8-bit RGBA between straight and premultiplied alpha for the image codec. One shared
 * loop, mapTranslucentPixels, walks the pixels four bytes at a time and applies a per-channel map
 * to the partially transparent ones only. premultiply works on a copy, unpremultiplyInPlace works
 * on the caller's buffer, and settleThroughPremultiplied chains both maps. makePremultipliedImage
 * checks the image's shape before converting and turns a failed allocation into an encoding error.
 */
#include "base/imaging/alpha_math.h"
#include "base/imaging/image_codec.h"
#include "base/imaging/image_shape.h"

namespace qv {

using imaging_detail::premultiplyChannel;
using imaging_detail::unpremultiplyChannel;

namespace {

// Opaque pixels stay as they are and fully transparent ones become transparent black;
// `channel(value, alpha)` maps each colour channel of the others.
template <class ChannelMap>
void mapTranslucentPixels(std::uint8_t* pixels, std::int64_t pixelCount, ChannelMap channel) {
    // The caller must supply at least pixelCount * 4 bytes, because nothing here checks the end of
    // the buffer.
    for (std::int64_t i = 0; i < pixelCount; ++i) {
        std::uint8_t* p = pixels + i * 4;
        const std::uint8_t a = p[3];
        if (a == 255)
            continue;
        if (a == 0) {
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        // Only alpha from 1 to 254 reaches this point, which is the range unpremultiplyChannel
        // requires.
        p[0] = channel(p[0], a);
        p[1] = channel(p[1], a);
        p[2] = channel(p[2], a);
    }
}

}  // namespace

std::vector<std::uint8_t> ImageCodec::premultiply(const RGBAImage& image) {
    std::vector<std::uint8_t> out = image.pixels;
    // Any trailing bytes that do not make up a whole pixel are left untouched.
    mapTranslucentPixels(out.data(), static_cast<std::int64_t>(out.size() / 4),
                         [](std::uint8_t v, std::uint8_t a) { return premultiplyChannel(v, a); });
    return out;
}

void ImageCodec::unpremultiplyInPlace(std::vector<std::uint8_t>& buffer, std::int64_t pixelCount) {
    // Clamping to the buffer's whole pixels keeps a pixelCount that is too large from running past
    // the end.
    const std::int64_t count =
        std::min<std::int64_t>(pixelCount, static_cast<std::int64_t>(buffer.size() / 4));
    mapTranslucentPixels(buffer.data(), count,
                         [](std::uint8_t v, std::uint8_t a) { return unpremultiplyChannel(v, a); });
}

void imaging_detail::settleThroughPremultiplied(std::uint8_t* pixels, std::int64_t pixelCount) {
    // For example, a channel of 200 under alpha 128 premultiplies to 100 and comes back as (25500
    // + 64) / 128 = 199, so the stored value drifts the way a premultiplied surface would make it
    // drift.
    mapTranslucentPixels(pixels, pixelCount, [](std::uint8_t v, std::uint8_t a) {
        return unpremultiplyChannel(premultiplyChannel(v, a), a);
    });
}

PremultipliedImage ImageCodec::makePremultipliedImage(const RGBAImage& image) {
    // The shape is checked first, so the pixel count used by premultiply matches the stated size.
    if (!imaging_detail::hasConsistentShape(image))
        throw ImageCodecError::encodingFailed("Failed to construct premultiplied image");
    PremultipliedImage out;
    try {
        out.pixels = premultiply(image);
    } catch (const std::bad_alloc&) {
        throw ImageCodecError::encodingFailed("Failed to allocate premultiplied image buffer");
    }
    out.width = image.width;
    out.height = image.height;
    return out;
}

}  // namespace qv
