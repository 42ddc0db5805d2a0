#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "base/imaging/decoded_frame.h"
#include "base/imaging/orientation.h"

namespace qv::imaging_detail {

namespace {

struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

std::span<const std::uint8_t> chunk(WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator iterator;
    if (!WebPDemuxGetChunk(demux, fourcc, 1, &iterator))
        return {};
    const std::span<const std::uint8_t> payload(iterator.chunk.bytes, iterator.chunk.size);
    // The iterator points into the caller's bytes, which outlive the demuxer.
    WebPDemuxReleaseChunkIterator(&iterator);
    return payload;
}

void decodeStill(ByteSpan bytes, RGBAImage& image) {
    const std::size_t size = image.pixels.size();
    const int stride = static_cast<int>(image.width * 4);
    if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.pixels.data(), size, stride))
        throw DecodeFailure{};
}

void decodeFirstAnimationFrame(ByteSpan bytes, RGBAImage& image) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        throw DecodeFailure{};
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder)
        throw DecodeFailure{};
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas)
        throw DecodeFailure{};
    std::memcpy(image.pixels.data(), canvas, image.pixels.size());
}

}  // namespace

DecodedFrame decodeWebP(ByteSpan bytes) {
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxState state;
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemuxPartial(&data, &state));
    if (!demux || state != WEBP_DEMUX_DONE)
        throw DecodeFailure{};
    const std::int64_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::int64_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);

    DecodedFrame frame;
    frame.image = reserveFrame(width, height);
    appendRows(frame.image, frame.image.height);
    if (flags & ANIMATION_FLAG) {
        decodeFirstAnimationFrame(bytes, frame.image);
    } else {
        decodeStill(bytes, frame.image);
    }
    if (flags & ICCP_FLAG) {
        const auto icc = chunk(demux.get(), "ICCP");
        frame.iccProfile.assign(icc.begin(), icc.end());
    }
    if (flags & EXIF_FLAG)
        frame.orientation = readExifOrientation(chunk(demux.get(), "EXIF"));
    return frame;
}

}  // namespace qv::imaging_detail
