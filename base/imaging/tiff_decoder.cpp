// libtiff is opened the first time a TIFF is decoded: it brings half a dozen compression
// libraries with it, which every other image format, and so nearly every trace, does without.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/imaging/alpha_math.h"
#include "base/imaging/decoded_frame.h"
#include "base/imaging/image_codec.h"
#include "base/loading/on_demand_library.h"

namespace qv::imaging_detail {

namespace {

// The libtiff functions the decoder calls.
struct TiffLibrary {
    decltype(&TIFFOpenOptionsAlloc) openOptionsAlloc;
    decltype(&TIFFOpenOptionsFree) openOptionsFree;
    decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) setMaxSingleMemAlloc;
    decltype(&TIFFOpenOptionsSetErrorHandlerExtR) setErrorHandler;
    decltype(&TIFFOpenOptionsSetWarningHandlerExtR) setWarningHandler;
    decltype(&TIFFClientOpenExt) clientOpen;
    decltype(&TIFFClose) close;
    decltype(&TIFFGetField) getField;
    decltype(&TIFFRGBAImageOK) rgbaImageOK;
    decltype(&TIFFRGBAImageBegin) rgbaImageBegin;
    decltype(&TIFFRGBAImageGet) rgbaImageGet;
    decltype(&TIFFRGBAImageEnd) rgbaImageEnd;
};

// libtiff, loaded on the first call from any thread; throws LibraryLoadError when it cannot be.
const TiffLibrary& tiff() {
    static const TiffLibrary library = [] {
        const OnDemandLibrary loaded("libtiff", QV_TIFF_SONAME);
        return TiffLibrary{
            .openOptionsAlloc = QV_RESOLVE(loaded, TIFFOpenOptionsAlloc),
            .openOptionsFree = QV_RESOLVE(loaded, TIFFOpenOptionsFree),
            .setMaxSingleMemAlloc = QV_RESOLVE(loaded, TIFFOpenOptionsSetMaxSingleMemAlloc),
            .setErrorHandler = QV_RESOLVE(loaded, TIFFOpenOptionsSetErrorHandlerExtR),
            .setWarningHandler = QV_RESOLVE(loaded, TIFFOpenOptionsSetWarningHandlerExtR),
            .clientOpen = QV_RESOLVE(loaded, TIFFClientOpenExt),
            .close = QV_RESOLVE(loaded, TIFFClose),
            .getField = QV_RESOLVE(loaded, TIFFGetField),
            .rgbaImageOK = QV_RESOLVE(loaded, TIFFRGBAImageOK),
            .rgbaImageBegin = QV_RESOLVE(loaded, TIFFRGBAImageBegin),
            .rgbaImageGet = QV_RESOLVE(loaded, TIFFRGBAImageGet),
            .rgbaImageEnd = QV_RESOLVE(loaded, TIFFRGBAImageEnd),
        };
    }();
    return library;
}

// No single libtiff allocation (strip buffers, tag arrays) may exceed a full frame at the pixel cap.
constexpr tmsize_t kMaxSingleAllocation = ImageCodec::kMaxDecodedPixels * 4;
constexpr std::uint32_t kMinBandRows = 64;

struct MemoryFile {
    ByteSpan bytes;
    toff_t offset = 0;
};

tmsize_t readMemory(thandle_t handle, void* out, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size < 0 || file->offset >= file->bytes.size())
        return 0;
    const auto n =
        static_cast<tmsize_t>(std::min<toff_t>(static_cast<toff_t>(size), file->bytes.size() - file->offset));
    std::memcpy(out, file->bytes.data() + file->offset, static_cast<std::size_t>(n));
    file->offset += static_cast<toff_t>(n);
    return n;
}

tmsize_t refuseWrite(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = file->offset;
    if (whence == SEEK_END)
        base = file->bytes.size();
    // Offsets are unsigned here; a negative relative seek arrives wrapped around and wraps back.
    file->offset = base + offset;
    return file->offset;
}

int closeMemory(thandle_t) {
    return 0;
}
toff_t sizeOfMemory(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes.size();
}
int noMapping(thandle_t, void**, toff_t*) {
    return 0;
}
void noUnmapping(thandle_t, void*, toff_t) {}
int silence(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { tiff().close(tif); }
};
struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { tiff().openOptionsFree(options); }
};

class RGBAReader {
  public:
    RGBAReader(TIFF* tif) {
        char message[1024];
        ok_ = tiff().rgbaImageOK(tif, message) && tiff().rgbaImageBegin(&image_, tif, 1, message);
    }
    ~RGBAReader() {
        if (ok_)
            tiff().rgbaImageEnd(&image_);
    }
    RGBAReader(const RGBAReader&) = delete;
    RGBAReader& operator=(const RGBAReader&) = delete;

    // Reads rows [firstRow, firstRow + rows) top row first as stored; the orientation tag is
    // applied later together with the other formats' orientations.
    bool read(std::uint8_t* out, std::uint32_t width, std::uint32_t firstRow, std::uint32_t rows) {
        if (!ok_)
            return false;
        image_.orientation = ORIENTATION_TOPLEFT;
        image_.req_orientation = ORIENTATION_TOPLEFT;
        image_.row_offset = static_cast<int>(firstRow);
        image_.col_offset = 0;
        return tiff().rgbaImageGet(&image_, reinterpret_cast<std::uint32_t*>(out), width, rows) != 0;
    }

  private:
    TIFFRGBAImage image_{};
    bool ok_ = false;
};

}  // namespace

DecodedFrame decodeTIFF(ByteSpan bytes) {
    const std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(tiff().openOptionsAlloc());
    if (!options)
        throw std::bad_alloc();
    tiff().setMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
    tiff().setErrorHandler(options.get(), silence, nullptr);
    tiff().setWarningHandler(options.get(), silence, nullptr);
    MemoryFile file{bytes};
    const std::unique_ptr<TIFF, TiffCloser> tif(
        tiff().clientOpen("image", "rm", &file, readMemory, refuseWrite, seekMemory, closeMemory,
                          sizeOfMemory, noMapping, noUnmapping, options.get()));
    if (!tif)
        throw DecodeFailure{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    tiff().getField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    tiff().getField(tif.get(), TIFFTAG_IMAGELENGTH, &height);

    DecodedFrame frame;
    frame.image = reserveFrame(width, height);
    RGBAReader reader(tif.get());
    // Bands follow the file's own strips or tiles, so each is decoded once and a file that ends
    // early fails before memory for the rows it never held is touched.
    std::uint32_t band = 0;
    if (!tiff().getField(tif.get(), TIFFTAG_TILELENGTH, &band))
        tiff().getField(tif.get(), TIFFTAG_ROWSPERSTRIP, &band);
    band = std::clamp<std::uint32_t>(band, kMinBandRows, height);
    for (std::uint32_t row = 0; row < height; row += band) {
        const std::uint32_t rows = std::min(band, height - row);
        if (!reader.read(appendRows(frame.image, rows), width, row, rows))
            throw DecodeFailure{};
    }
    std::uint8_t* pixels = frame.image.pixels.data();
    const std::int64_t count = frame.image.width * frame.image.height;
    for (std::int64_t i = 0; i < count; ++i) {
        std::uint32_t packed;
        std::memcpy(&packed, pixels + i * 4, 4);
        pixels[i * 4 + 0] = static_cast<std::uint8_t>(TIFFGetR(packed));
        pixels[i * 4 + 1] = static_cast<std::uint8_t>(TIFFGetG(packed));
        pixels[i * 4 + 2] = static_cast<std::uint8_t>(TIFFGetB(packed));
        pixels[i * 4 + 3] = static_cast<std::uint8_t>(TIFFGetA(packed));
    }
    // libtiff hands out associated (premultiplied) alpha whatever the file stores.
    ImageCodec::unpremultiplyInPlace(frame.image.pixels, count);

    std::uint16_t orientation = 0;
    if (tiff().getField(tif.get(), TIFFTAG_ORIENTATION, &orientation))
        frame.orientation = orientation;
    std::uint32_t iccLength = 0;
    void* icc = nullptr;
    if (tiff().getField(tif.get(), TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc) {
        const auto* begin = static_cast<const std::uint8_t*>(icc);
        frame.iccProfile.assign(begin, begin + iccLength);
    }
    return frame;
}

}  // namespace qv::imaging_detail
