/*
 * Checks the arguments of the tracer and the two renderers, then hands them to the library. The
 * tracer and the PDF renderer go through the shared call helpers, while the RGBA renderer fills
 * its own result slots because it also gets back the rendered size. Bad arguments throw
 * invalidInput before any library call; a failed call throws ferroxFailure through the slots'
 * fail.
 */
#include "engine/vec_bridge/ferrox_vec_bridge.h"

#include <algorithm>
#include <limits>

#include "engine/vec_bridge/library_call_frame.h"
#include "vec/include/quorvel_vec.h"

namespace qv::FerroxVecBridge {
namespace {

// The largest side a uint32_t parameter can carry; checking against it makes the later casts to
// uint32_t lossless.
constexpr int64_t kMaxSide = std::numeric_limits<uint32_t>::max();

// Tracer values beyond 32 bits saturate: the library clamps them into range anyway.
int32_t saturated(int64_t value) {
    // Example: 5,000,000,000 becomes 2,147,483,647 and -5,000,000,000 becomes -2,147,483,648; a
    // negative pathPrecision stays negative, so it still reaches the library as unset.
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::string version() {
    const char* text = qv_vec_version();
    return text != nullptr ? std::string(text) : std::string("unknown");
}

std::string traceFacetor(std::span<const uint8_t> rgba, int64_t width, int64_t height, int64_t filterSpeckle,
                         int64_t colorPrecision, int64_t layerDifference, int64_t pathPrecision) {
    // Zero is refused here, unlike renderSVGRGBA, where 0 takes that side from the document.
    if (width < 1 || height < 1) {
        throw FerroxVecError::invalidInput("Image width and height must be positive.");
    }
    if (width > kMaxSide || height > kMaxSide) {
        throw FerroxVecError::invalidInput("Image width and height must fit in 32 bits.");
    }
    // Both sides fit in 32 bits, so the product fits in 64.
    const uint64_t expected = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    // Example: a 3 by 2 image needs exactly 24 bytes, so padded rows or a missing alpha channel
    // fail here rather than inside the library.
    if (rgba.size() != expected) {
        throw FerroxVecError::invalidInput("RGBA byte count mismatch: expected " + std::to_string(expected) +
                                           ", got " + std::to_string(rgba.size()) + ".");
    }
    return callStringResult("Unknown Facetor error", [&](char** out, char** err) {
        return qv_vec_trace_facetor_rgba(rgba.data(), static_cast<uint32_t>(width),
                                         static_cast<uint32_t>(height), saturated(filterSpeckle),
                                         saturated(colorPrecision), saturated(layerDifference),
                                         saturated(pathPrecision), out, err);
    });
}

RenderedRGBA renderSVGRGBA(const std::string& svg, int64_t width, int64_t height,
                           const std::optional<std::string>& backgroundHex, bool crispEdges) {
    if (width < 0 || height < 0) {
        throw FerroxVecError::invalidInput("Render dimensions must be non-negative.");
    }
    if (width > kMaxSide || height > kMaxSide) {
        throw FerroxVecError::invalidInput("Render dimensions must fit in 32 bits.");
    }
    LibraryStringSlots slots;
    LibraryBytes pixels;
    uint32_t renderedWidth = 0;
    uint32_t renderedHeight = 0;
    const int32_t status = qv_vec_render_svg_rgba_ex(
        svg.c_str(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
        backgroundHex ? backgroundHex->c_str() : nullptr, crispEdges ? 1 : 0, &pixels.data, &pixels.length,
        &renderedWidth, &renderedHeight, &slots.error);
    // A reported success with no pixel buffer is still a failure, thrown with the success status
    // as its code.
    if (status != QV_VEC_STATUS_OK || pixels.data == nullptr)
        slots.fail(status, "Unknown render error");
    // The pixels are copied before `pixels` releases the library buffer at scope exit; the size
    // returned is the library's, which can differ from the request when a side was 0.
    return RenderedRGBA{std::vector<uint8_t>(pixels.data, pixels.data + pixels.length), renderedWidth,
                        renderedHeight};
}

std::vector<uint8_t> renderSVGPDF(const std::string& svg, int64_t pageWidth, int64_t pageHeight) {
    if (pageWidth <= 0 || pageHeight <= 0 || pageWidth > kMaxSide || pageHeight > kMaxSide) {
        throw FerroxVecError::invalidInput("PDF page dimensions must be positive and fit in 32 bits.");
    }
    return callBytesResult("Unknown PDF render error", [&](uint8_t** out, size_t* length, char** err) {
        return qv_vec_render_svg_pdf(svg.c_str(), static_cast<uint32_t>(pageWidth), static_cast<uint32_t>(pageHeight),
                                     out, length, err);
    });
}

}  // namespace qv::FerroxVecBridge
