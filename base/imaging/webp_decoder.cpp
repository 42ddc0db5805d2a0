// libwebp is opened the first time a WebP is decoded, as the other formats' rarer decoders are:
// a trace of a PNG or a JPEG never maps it.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "base/imaging/decoded_frame.h"
#include "base/imaging/orientation.h"
#include "base/loading/on_demand_library.h"

namespace qv::imaging_detail {

namespace {

// The functions of libwebp and its demuxer the decoder calls. The demuxer's and the animation
// decoder's constructors are inline in the headers, over these versioned entry points.
struct WebPLibrary {
    decltype(&WebPDecodeRGBAInto) decodeRGBAInto;
    // WebPDemuxInternal and the other *Internal entry points are called directly with
    // WEBP_DEMUX_ABI_VERSION, as decodeWebP and decodeFirstAnimationFrame do.
    decltype(&WebPDemuxInternal) demux;
    decltype(&WebPDemuxDelete) demuxDelete;
    decltype(&WebPDemuxGetI) demuxGetI;
    decltype(&WebPDemuxGetChunk) demuxGetChunk;
    decltype(&WebPDemuxReleaseChunkIterator) demuxReleaseChunkIterator;
    decltype(&WebPAnimDecoderOptionsInitInternal) animDecoderOptionsInit;
    decltype(&WebPAnimDecoderNewInternal) animDecoderNew;
    decltype(&WebPAnimDecoderGetNext) animDecoderGetNext;
    decltype(&WebPAnimDecoderDelete) animDecoderDelete;
};

// libwebp and its demuxer, loaded on the first call from any thread; throws LibraryLoadError
// when either cannot be.
const WebPLibrary& webp() {
    // A function-local static is initialized once, even when several threads race here. If the
    // lambda throws, nothing is stored, and the next call tries to load the libraries again.
    static const WebPLibrary library = [] {
        const OnDemandLibrary decoder("libwebp", QV_WEBP_SONAME);
        const OnDemandLibrary demuxer("libwebpdemux", QV_WEBPDEMUX_SONAME);
        return WebPLibrary{
            .decodeRGBAInto = QV_RESOLVE(decoder, WebPDecodeRGBAInto),
            .demux = QV_RESOLVE(demuxer, WebPDemuxInternal),
            .demuxDelete = QV_RESOLVE(demuxer, WebPDemuxDelete),
            .demuxGetI = QV_RESOLVE(demuxer, WebPDemuxGetI),
            .demuxGetChunk = QV_RESOLVE(demuxer, WebPDemuxGetChunk),
            .demuxReleaseChunkIterator = QV_RESOLVE(demuxer, WebPDemuxReleaseChunkIterator),
            .animDecoderOptionsInit = QV_RESOLVE(demuxer, WebPAnimDecoderOptionsInitInternal),
            .animDecoderNew = QV_RESOLVE(demuxer, WebPAnimDecoderNewInternal),
            .animDecoderGetNext = QV_RESOLVE(demuxer, WebPAnimDecoderGetNext),
            .animDecoderDelete = QV_RESOLVE(demuxer, WebPAnimDecoderDelete),
        };
    }();
    return library;
}

struct DemuxDeleter {
    // webp() is already initialized here, because the demuxer being deleted was created through
    // it.
    void operator()(WebPDemuxer* demux) const { webp().demuxDelete(demux); }
};
struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { webp().animDecoderDelete(decoder); }
};

// The 1 asks for the first chunk with this fourcc, since libwebp numbers chunks from 1. An absent
// chunk gives an empty span.
std::span<const std::uint8_t> chunk(WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator iterator;
    if (!webp().demuxGetChunk(demux, fourcc, 1, &iterator))
        return {};
    // The span is built before the release, because the release invalidates the iterator's fields.
    const std::span<const std::uint8_t> payload(iterator.chunk.bytes, iterator.chunk.size);
    // The iterator points into the caller's bytes, which outlive the demuxer.
    webp().demuxReleaseChunkIterator(&iterator);
    return payload;
}

// Decodes straight into the preallocated pixel buffer, with rows of width × 4 bytes; a width of
// 300 gives a stride of 1200. Passing the buffer's size lets libwebp refuse with a null result
// when the buffer is too small, and that null becomes DecodeFailure.
void decodeStill(ByteSpan bytes, RGBAImage& image) {
    const std::size_t size = image.pixels.size();
    const int stride = static_cast<int>(image.width * 4);
    if (!webp().decodeRGBAInto(bytes.data(), bytes.size(), image.pixels.data(), size, stride))
        throw DecodeFailure{};
}

// Only one GetNext call is made, so only the first frame is decoded, composited onto the full RGBA
// canvas. use_threads = 0 keeps the work on the calling thread.
void decodeFirstAnimationFrame(ByteSpan bytes, RGBAImage& image) {
    WebPAnimDecoderOptions options;
    if (!webp().animDecoderOptionsInit(&options, WEBP_DEMUX_ABI_VERSION))
        throw DecodeFailure{};
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(
        webp().animDecoderNew(&data, &options, WEBP_DEMUX_ABI_VERSION));
    if (!decoder)
        throw DecodeFailure{};
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!webp().animDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas)
        throw DecodeFailure{};
    // The canvas belongs to the decoder and is freed with it at the end of this scope, so the
    // pixels must be copied first. The copy reads image.pixels.size() bytes from the canvas, which
    // assumes the buffer is no larger than canvas width × height × 4.
    std::memcpy(image.pixels.data(), canvas, image.pixels.size());
}

}  // namespace

// First the container is demuxed to read the canvas size and the feature flags. The pixels are
// then decoded from the same bytes, with ANIMATION_FLAG choosing the path. The ICC and EXIF chunks
// are read last, through the demuxer, which lives until the function returns.
DecodedFrame decodeWebP(ByteSpan bytes) {
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxState state;
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(
        webp().demux(&data, /*allowPartial=*/1, &state, WEBP_DEMUX_ABI_VERSION));
    // With allowPartial, truncated input still yields a demuxer. Requiring WEBP_DEMUX_DONE is what
    // rejects such incomplete files.
    if (!demux || state != WEBP_DEMUX_DONE)
        throw DecodeFailure{};
    const std::int64_t width = webp().demuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::int64_t height = webp().demuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    const std::uint32_t flags = webp().demuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);

    DecodedFrame frame;
    frame.image = reserveFrame(width, height);
    appendRows(frame.image, frame.image.height);
    if (flags & ANIMATION_FLAG) {
        decodeFirstAnimationFrame(bytes, frame.image);
    } else {
        decodeStill(bytes, frame.image);
    }
    if (flags & ICCP_FLAG) {
        // The span points into the caller's bytes, so it is copied into the frame, which may
        // outlive them.
        const auto icc = chunk(demux.get(), "ICCP");
        frame.iccProfile.assign(icc.begin(), icc.end());
    }
    // If the flag is set but the chunk cannot be found, readExifOrientation receives an empty
    // span.
    if (flags & EXIF_FLAG)
        frame.orientation = readExifOrientation(chunk(demux.get(), "EXIF"));
    return frame;
}

}  // namespace qv::imaging_detail
