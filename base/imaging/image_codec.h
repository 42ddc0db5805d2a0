#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/imaging/rgba_image.h"

namespace qv {

class ImageCodecError : public std::runtime_error {
  public:
    enum class Kind { invalidImage, encodingFailed };

    ImageCodecError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}

    static ImageCodecError invalidImage(const std::string& message) { return {Kind::invalidImage, message}; }
    static ImageCodecError encodingFailed(const std::string& message) {
        return {Kind::encodingFailed, message};
    }

    Kind kind;
};

// A premultiplied, sRGB, 8-bit RGBA copy of an image (bytes R, G, B, A; same layout as RGBAImage),
// the form encoders and other rendering services are handed.
struct PremultipliedImage {
    std::vector<std::uint8_t> pixels;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

namespace ImageCodec {

// Decoders refuse frames above this many pixels before allocating anything for them.
inline constexpr std::int64_t kMaxDecodedPixels = std::int64_t{1} << 28;

// Loads the first frame of a PNG, JPEG, WebP, TIFF or BMP file as an upright
// (EXIF orientation applied), straight-alpha, 8-bit sRGB image.
RGBAImage loadStraightRGBA(const std::filesystem::path& path);
// The same for image bytes held in memory; the label names the source in messages.
RGBAImage loadStraightRGBA(const std::vector<std::uint8_t>& bytes, const std::string& label);

std::vector<std::uint8_t> premultiply(const RGBAImage& image);
void unpremultiplyInPlace(std::vector<std::uint8_t>& buffer, std::int64_t pixelCount);
PremultipliedImage makePremultipliedImage(const RGBAImage& image);

// Separable resize in premultiplied space; true = Keys bicubic (a = -0.5), false = bilinear.
// Targets below 1 are treated as 1.
RGBAImage resizeRGBA(const RGBAImage& image, std::int64_t toWidth, std::int64_t height, bool bicubic);

// How hard the PNG encoder works: the usual balance of size and time, or a file written several
// times faster and somewhat larger, for previews that are made again on every edit.
enum class PNGCompression { standard, fast };

std::vector<std::uint8_t> encodePNG(const RGBAImage& image,
                                    std::optional<std::int64_t> maxDim = std::nullopt,
                                    PNGCompression compression = PNGCompression::standard);
std::vector<std::uint8_t> encodeJPEG(const RGBAImage& image, double quality,
                                     std::optional<std::int64_t> maxDim = std::nullopt);
// Loops forever; every frame shows for delaySeconds (rounded to hundredths).
std::vector<std::uint8_t> encodeAnimatedGIF(const std::vector<RGBAImage>& frames, double delaySeconds);

}  // namespace ImageCodec
}  // namespace qv
