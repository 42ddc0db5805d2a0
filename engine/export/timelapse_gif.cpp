// The timelapse GIF: the partial documents a conversion recorded while it decoded,
// rendered on white at one size and replayed in a loop.

#include <algorithm>
#include <cmath>

#include "engine/export/native_exporters.h"
#include "base/imaging/image_codec.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::NativeExporters {
namespace {

// Smaller frames are unreadable in a preview.
constexpr double kMinFrameSide = 32;

struct FrameSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Halves round to even; the result is refused when it passes the side or memory limit.
FrameSize frameSize(std::int64_t origWidth, std::int64_t origHeight, std::int64_t maxDim, std::size_t frameCount) {
    const double longer = std::max<double>(static_cast<double>(std::max(origWidth, origHeight)), 1);
    const double scale = static_cast<double>(maxDim) / longer;
    const double width = std::max(std::nearbyint(static_cast<double>(origWidth) * scale), kMinFrameSide);
    const double height = std::max(std::nearbyint(static_cast<double>(origHeight) * scale), kMinFrameSide);
    if (width > kMaxTimelapseSide || height > kMaxTimelapseSide) {
        throw ImageCodecError::encodingFailed("Timelapse frames may be at most " + std::to_string(kMaxTimelapseSide) +
                                              " pixels a side.");
    }
    const FrameSize size{static_cast<std::int64_t>(width), static_cast<std::int64_t>(height)};
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) * 4;
    if (frameCount > kMaxTimelapseBytes / frameBytes) {
        throw ImageCodecError::encodingFailed("Timelapse too large: " + std::to_string(frameCount) + " frames of " +
                                              std::to_string(size.width) + " x " + std::to_string(size.height) +
                                              " pixels pass the " + std::to_string(kMaxTimelapseBytes >> 20) +
                                              " MiB its frames may hold.");
    }
    return size;
}

}  // namespace

std::vector<std::uint8_t> buildTimelapseGIF(const std::vector<std::string>& svgFrames, std::int64_t origWidth,
                                            std::int64_t origHeight, std::int64_t maxDim, double delaySeconds) {
    if (svgFrames.empty()) throw ImageCodecError::encodingFailed("No SVG frames provided for timelapse export.");
    const FrameSize size = frameSize(origWidth, origHeight, maxDim, svgFrames.size());

    std::vector<RGBAImage> frames;
    for (const std::string& svg : svgFrames) {
        try {
            RenderedRGBA rendered = FerroxVecBridge::renderSVGRGBA(svg, size.width, size.height, "#ffffff", false);
            frames.push_back({std::move(rendered.pixels), rendered.width, rendered.height});
        } catch (const FerroxVecError&) {
            // A frame cut off mid-element does not render; the animation goes on without it.
        }
    }
    if (frames.empty()) throw ImageCodecError::encodingFailed("Failed to render any valid timelapse frames.");
    return ImageCodec::encodeAnimatedGIF(frames, delaySeconds);
}

}  // namespace qv::NativeExporters
