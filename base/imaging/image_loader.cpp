/*
 * Loads an image from a file or from memory as an upright, straight-alpha sRGB image. Both
 * loadStraightRGBA overloads sniff the container and reject unknown ones, then hand the bytes to
 * decodeRecognised. That function dispatches to the format's decoder and turns DecodeFailure and
 * allocation failure into ImageCodecError. It then converts any embedded ICC profile to sRGB,
 * passes the pixels through settleThroughPremultiplied, and applies the EXIF orientation.
 */
#include <fstream>
#include <new>

#include "base/imaging/alpha_math.h"
#include "base/imaging/decoded_frame.h"
#include "base/imaging/icc_conversion.h"
#include "base/imaging/image_codec.h"
#include "base/imaging/image_format.h"
#include "base/imaging/orientation.h"

namespace qv {

using namespace imaging_detail;

namespace {

DecodedFrame decodeFrame(ImageFormat format, ByteSpan bytes) {
    switch (format) {
        case ImageFormat::png:
            return decodePNG(bytes);
        case ImageFormat::jpeg:
            return decodeJPEG(bytes);
        case ImageFormat::webp:
            return decodeWebP(bytes);
        case ImageFormat::tiff:
            return decodeTIFF(bytes);
        case ImageFormat::bmp:
            return decodeBMP(bytes);
        // Both callers already reject unknown, so this only guards a value outside the switch.
        case ImageFormat::unknown:
            break;
    }
    throw DecodeFailure{};
}

// Gives a specific message for empty and oversized frames; undecodableFrame, and any unlisted
// reason, get the generic message below.
ImageCodecError describeFailure(const DecodeFailure& failure, const std::string& label) {
    switch (failure.reason) {
        case DecodeFailure::Reason::emptyDimensions:
            return ImageCodecError::invalidImage("Image has empty dimensions (" + label + ")");
        case DecodeFailure::Reason::tooLarge:
            return ImageCodecError::invalidImage("Image is too large to decode (" + label +
                                                 "): " + std::to_string(failure.width) + " x " +
                                                 std::to_string(failure.height) + " pixels, the limit is " +
                                                 std::to_string(ImageCodec::kMaxDecodedPixels));
        case DecodeFailure::Reason::undecodableFrame:
            break;
    }
    return ImageCodecError::invalidImage("Could not decode image frame (" + label + ")");
}

// The decoding worker shared by both loaders; the format is already known.
RGBAImage decodeRecognised(ImageFormat format, ByteSpan bytes, const std::string& label) {
    DecodedFrame frame;
    try {
        frame = decodeFrame(format, bytes);
    } catch (const DecodeFailure& failure) {
        throw describeFailure(failure, label);
    } catch (const std::bad_alloc&) {
        throw ImageCodecError::invalidImage("ImageCodec failed to rasterize " + label);
    }
    // Colour conversion runs on the straight pixels, before the premultiplied pass and the
    // rotation.
    if (!frame.iccProfile.empty())
        convertToSRGB(frame.image, frame.iccProfile);
    settleThroughPremultiplied(frame.image.pixels.data(), frame.image.width * frame.image.height);
    // A frame without an orientation tag is treated as orientation 1.
    return applyOrientation(std::move(frame.image), frame.orientation.value_or(1));
}

}  // namespace

RGBAImage ImageCodec::loadStraightRGBA(const std::filesystem::path& path) {
    const std::string openFailure = "Could not open image at " + path.string();
    // The error_code overloads keep filesystem failures from throwing filesystem_error; every
    // failure becomes the same open-failure message.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw ImageCodecError::invalidImage(openFailure);
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    // error is checked before the buffer is sized, so a failed file_size never reaches the
    // allocation.
    if (error || !file)
        throw ImageCodecError::invalidImage(openFailure);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A read that returns fewer bytes than file_size reported is rejected.
    if (static_cast<std::uintmax_t>(file.gcount()) != size)
        throw ImageCodecError::invalidImage(openFailure);
    const ImageFormat format = sniffImageFormat(bytes);
    if (format == ImageFormat::unknown)
        throw ImageCodecError::invalidImage(openFailure);
    // Only the file name, not the full path, labels decode errors.
    return decodeRecognised(format, bytes, path.filename().string());
}

RGBAImage ImageCodec::loadStraightRGBA(const std::vector<std::uint8_t>& bytes, const std::string& label) {
    const ImageFormat format = sniffImageFormat(bytes);
    if (format == ImageFormat::unknown)
        throw ImageCodecError::invalidImage("Could not decode image data (" + label + ")");
    return decodeRecognised(format, bytes, label);
}

}  // namespace qv
