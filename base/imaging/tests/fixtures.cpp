/*
 * Supplies the shared helpers of the imaging tests: deterministic pictures, a googletest printer
 * for RGBAImage, pixel accessors, and writers that build PNG, JPEG, TIFF and BMP files with
 * libpng, libjpeg, libtiff or hand-placed bytes rather than with the codec under test. Each writer
 * takes a straight RGBAImage and an options record and returns the whole file as Bytes; TIFF goes
 * through a temporary file because libtiff writes to a path. lcms builds linear ICC profiles.
 * TempDir, readFile and the shell helpers let tests hand files to external tools and read the
 * results back.
 */
#include "base/imaging/tests/fixtures.h"

// jpeglib.h expects FILE and size_t to be declared already.
#include <cstdio>

#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "base/imaging/image_codec.h"

namespace qv {

// Googletest finds this through argument-dependent lookup in qv and uses it to print images in
// failed comparisons; it shows only the first 32 bytes, eight pixels, with " | " between pixels.
void PrintTo(const RGBAImage& image, std::ostream* out) {
    *out << image.width << "x" << image.height << " [";
    for (std::size_t i = 0; i < image.pixels.size() && i < 32; ++i)
        *out << (i % 4 == 0 && i ? " | " : " ") << int(image.pixels[i]);
    *out << (image.pixels.size() > 32 ? " ...]" : " ]");
}

}  // namespace qv

namespace qv::imaging_test {

RGBAImage makePicture(std::int64_t width, std::int64_t height, bool withAlpha) {
    // The zero-filled buffer has width * height * 4 bytes and is fully overwritten below, so the
    // record's size rule holds for positive sizes.
    RGBAImage image{std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4)), width, height};
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint8_t* p = image.pixels.data() + (y * width + x) * 4;
            // Channels wrap modulo 256 through the casts, so large pictures repeat the pattern.
            p[0] = static_cast<std::uint8_t>(x * 37 + y * 11);
            p[1] = static_cast<std::uint8_t>(y * 53 + 40);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 29 + 7);
            p[3] = 255;
            if (withAlpha) {
                // The eight alphas cover 0, 1, 254, 255 and values between them, the edge cases of
                // the rounding. Indexing by (x + 3 * y) % 8 shifts the cycle by three on each row.
                static const std::uint8_t kAlphas[] = {255, 0, 128, 1, 254, 77, 255, 200};
                p[3] = kAlphas[(x + 3 * y) % 8];
            }
        }
    }
    return image;
}

RGBAImage solidImage(std::int64_t width, std::int64_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                     std::uint8_t a) {
    RGBAImage image{{}, width, height};
    // Appends one RGBA quadruple per pixel; a zero size leaves the pixels empty.
    for (std::int64_t i = 0; i < width * height; ++i) image.pixels.insert(image.pixels.end(), {r, g, b, a});
    return image;
}

// Gives the straight picture after one premultiply and unpremultiply, which decoded images with
// alpha are compared against. At alpha 0 the colour becomes 0, and at alpha 255 nothing changes.
RGBAImage settled(const RGBAImage& image) {
    RGBAImage out{ImageCodec::premultiply(image), image.width, image.height};
    ImageCodec::unpremultiplyInPlace(out.pixels, out.width * out.height);
    return out;
}

// There is no bounds check, so x and y must lie inside the image.
std::vector<int> pixel(const RGBAImage& image, std::int64_t x, std::int64_t y) {
    const std::uint8_t* p = image.pixels.data() + (y * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

int maxChannelDifference(const RGBAImage& a, const RGBAImage& b) {
    // 1000 is above any real channel difference, which is at most 255, so mismatched shapes always
    // read as a failure.
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return 1000;
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
    return worst;
}

// Builds a TIFF-structured Exif block in either byte order: a header, one directory of two
// entries, and a zero next-directory offset. withExifPrefix prepends the "Exif" marker and two
// zero bytes used in JPEG APP1 segments.
Bytes exifBlock(std::uint32_t orientation, bool bigEndian, bool withExifPrefix) {
    Bytes out;
    if (withExifPrefix)
        out = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](std::uint32_t v) {
        if (bigEndian) {
            out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
        } else {
            out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
        }
    };
    auto u32 = [&](std::uint32_t v) {
        if (bigEndian) {
            u16(v >> 16), u16(v & 0xffff);
        } else {
            u16(v & 0xffff), u16(v >> 16);
        }
    };
    out.insert(out.end(), bigEndian ? std::initializer_list<std::uint8_t>{'M', 'M'}
                                    : std::initializer_list<std::uint8_t>{'I', 'I'});
    // 42 marks a TIFF header; the first directory's offset of 8 is counted from the byte-order
    // mark, so the directory starts right after the header.
    u16(42);
    u32(8);
    u16(2);  // two entries: an unrelated tag first, then the orientation
    // Type 2 is ASCII with count 4; four bytes fit in the entry's value field, so the string sits
    // inline.
    u16(0x010f), u16(2), u32(4), out.insert(out.end(), {'Q', 'V', 'X', 0});
    // Type 3 is SHORT with count 1; the value is padded with a zero short to fill the 4-byte value
    // field.
    u16(0x0112), u16(3), u32(1), u16(orientation), u16(0);
    u32(0);
    return out;
}

namespace {

// Asks lcms for the size with a null buffer, then saves into a buffer of that size. The profile is
// closed here, so callers must not use it afterwards.
Bytes saveProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes out(size);
    cmsSaveProfileToMem(profile, out.data(), &size);
    cmsCloseProfile(profile);
    return out;
}

}  // namespace

Bytes linearRGBProfile() {
    cmsCIExyY white;
    // 6504 K gives the D65 white point; together with the sRGB primaries and gamma 1.0 curves this
    // makes sRGB with a linear transfer.
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(linear);
    return saveProfile(profile);
}

Bytes linearGreyProfile() {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    // A grey profile on the D50 white point with a gamma 1.0 curve.
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
    return saveProfile(profile);
}

// The sRGB encoding curve with its linear and power segments; for example, 128 gives 0.502, which
// encodes to 0.737 and rounds to 188 after scaling by 255.
int linearToSRGB(int linear) {
    const double v = linear / 255.0;
    const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(encoded * 255.0));
}

namespace {

void appendPNG(png_structp png, png_bytep data, png_size_t length) {
    // libpng hands back the pointer given to png_set_write_fn, which is the output Bytes.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

}  // namespace

Bytes writePNGFile(const RGBAImage& image, const PNGOptions& options) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendPNG, nullptr);
    const PNGLayout layout = options.layout;
    // grey8 and the palette layout get their own colour types; rgba16, interlacedRGBA8 and any
    // other layout store RGBA and differ only in bit depth and interlacing.
    const int colourType = layout == PNGLayout::grey8                      ? PNG_COLOR_TYPE_GRAY
                           : layout == PNGLayout::palette8WithTransparency ? PNG_COLOR_TYPE_PALETTE
                                                                           : PNG_COLOR_TYPE_RGBA;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 layout == PNGLayout::rgba16 ? 16 : 8, colourType,
                 layout == PNGLayout::interlacedRGBA8 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::map<std::uint32_t, int> palette;
    // Entries are keyed by packed RGBA, so colours that differ only in alpha get separate entries.
    // Indices follow the map's key order and are assigned after all pixels are collected.
    if (layout == PNGLayout::palette8WithTransparency) {
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            const std::uint8_t* p = image.pixels.data() + i;
            palette.emplace(
                std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3], 0);
        }
        std::vector<png_color> colours;
        std::vector<png_byte> alphas;
        for (auto& [rgba, index] : palette) {
            index = static_cast<int>(colours.size());
            colours.push_back({png_byte(rgba >> 24), png_byte(rgba >> 16), png_byte(rgba >> 8)});
            alphas.push_back(png_byte(rgba));
        }
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        // tRNS carries one alpha per palette entry, in the same order as PLTE.
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    // The profile is stored under the name "test" with compression method 0.
    if (options.icc)
        png_set_iCCP(png, info, "test", 0, options.icc->data(),
                     static_cast<png_uint_32>(options.icc->size()));
    if (options.exif)
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(options.exif->size()),
                       const_cast<png_bytep>(options.exif->data()));
    png_write_info(png, info);
    // All rows are built before writing and kept alive in rows, since png_write_image reads them
    // through the pointer array.
    std::vector<Bytes> rows;
    for (std::int64_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.pixels.data() + y * image.width * 4;
        Bytes row;
        for (std::int64_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = src + x * 4;
            switch (layout) {
                case PNGLayout::grey8:
                    row.push_back(p[0]);
                    break;
                case PNGLayout::palette8WithTransparency:
                    row.push_back(static_cast<std::uint8_t>(
                        palette[std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                std::uint32_t{p[2]} << 8 | p[3]]));
                    break;
                case PNGLayout::rgba16:
                    // Each 8-bit value v widened as v * 257 so it scales back exactly.
                    for (int c = 0; c < 4; ++c) row.insert(row.end(), {p[c], p[c]});
                    break;
                default:
                    row.insert(row.end(), p, p + 4);
            }
        }
        rows.push_back(std::move(row));
    }
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes zlibCompress(const Bytes& data) {
    // compressBound gives the worst-case size; out is then shrunk to the length compress reports.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    compress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

Bytes withChunkAfterHeader(const Bytes& png, const char* type, const Bytes& data) {
    Bytes chunk;
    const auto length = static_cast<std::uint32_t>(data.size());
    chunk.insert(chunk.end(), {std::uint8_t(length >> 24), std::uint8_t(length >> 16),
                               std::uint8_t(length >> 8), std::uint8_t(length)});
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers the type and data but not the length, hence the start at offset 4.
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(data.size() + 4));
    chunk.insert(chunk.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8),
                               std::uint8_t(crc)});
    // The first 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk, so the new chunk
    // becomes the second chunk.
    Bytes out(png.begin(), png.begin() + 33);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

Bytes writeJPEGFile(const RGBAImage& image, const JPEGOptions& options) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates buffer itself and sets size as compression proceeds; the buffer is
    // released with std::free after it is copied out.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    // Grey takes one component, inverted CMYK takes four, and plain RGB takes three.
    cinfo.input_components = options.grey ? 1 : options.invertedCMYK ? 4 : 3;
    cinfo.in_color_space = options.grey ? JCS_GRAYSCALE : options.invertedCMYK ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Markers are written after jpeg_start_compress and before the first scanline; the Exif block
    // goes into APP1.
    if (options.exif)
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, options.exif->data(),
                          static_cast<unsigned>(options.exif->size()));
    if (options.icc)
        jpeg_write_icc_profile(&cinfo, options.icc->data(), static_cast<unsigned>(options.icc->size()));
    Bytes row;
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* src = image.pixels.data() + std::size_t{cinfo.next_scanline} * image.width * 4;
        row.clear();
        for (std::int64_t x = 0; x < image.width; ++x) {
            // Copies only the red byte for grey, otherwise R, G and B; alpha is always dropped.
            row.insert(row.end(), src + x * 4, src + x * 4 + (options.grey ? 1 : 3));
            // The fourth CMYK component is always 255.
            if (options.invertedCMYK)
                row.push_back(255);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes writeTIFFFile(const RGBAImage& image, const TIFFOptions& options) {
    // dir lives until the function returns, so the file is read back before the destructor removes
    // the folder.
    const TempDir dir;
    const std::string path = dir.file("fixture.tif").string();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        throw std::runtime_error("cannot write TIFF fixture");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Two rows per strip gives several strips even for small pictures.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    // The extra sample marks the fourth channel as associated (premultiplied) or unassociated
    // alpha.
    const std::uint16_t extra[1] = {options.associatedAlpha ? std::uint16_t{EXTRASAMPLE_ASSOCALPHA}
                                                            : std::uint16_t{EXTRASAMPLE_UNASSALPHA}};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    if (options.orientation)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, *options.orientation);
    if (options.icc)
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(options.icc->size()),
                     options.icc->data());
    // With associated alpha, the stored samples are premultiplied to match the declared kind.
    Bytes stored = options.associatedAlpha ? ImageCodec::premultiply(image) : image.pixels;
    for (std::int64_t y = 0; y < image.height; ++y)
        TIFFWriteScanline(tif, stored.data() + y * image.width * 4, static_cast<std::uint32_t>(y), 0);
    // The file is complete only after TIFFClose writes out the directory, so it is read only after
    // this call.
    TIFFClose(tif);
    return readFile(path);
}

namespace {

// Little-endian, as BMP fields are stored.
void put16(Bytes& out, std::uint32_t v) {
    out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xffff), put16(out, v >> 16);
}

}  // namespace

Bytes writeBMPFile(const RGBAImage& image, BMPKind kind) {
    const bool v4 = kind == BMPKind::bitfields32WithAlpha;
    // palette8 and palette4 use a palette, rgb555 uses 16 bits, and rgb24 and topDown24 use 24
    // bits.
    const std::uint32_t bits = kind == BMPKind::bitfields32WithAlpha ? 32
                               : kind == BMPKind::palette8           ? 8
                               : kind == BMPKind::palette4           ? 4
                               : kind == BMPKind::rgb555             ? 16
                                                                     : 24;
    std::map<std::uint32_t, std::uint32_t> palette;
    // Packs a pixel as 0xRRGGBB with alpha ignored, so the palette and 24-bit files carry no
    // alpha.
    auto rgb = [&](std::int64_t x, std::int64_t y) {
        const std::uint8_t* p = image.pixels.data() + (y * image.width + x) * 4;
        return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    };
    if (bits <= 8) {
        for (std::int64_t y = 0; y < image.height; ++y)
            for (std::int64_t x = 0; x < image.width; ++x) palette.emplace(rgb(x, y), 0);
        std::uint32_t next = 0;
        // Indices follow the map's ascending colour order.
        for (auto& entry : palette) entry.second = next++;
    }
    const std::uint32_t headerSize = v4 ? 108 : 40;
    const std::uint32_t paletteBytes = static_cast<std::uint32_t>(palette.size()) * 4;
    const std::uint32_t offset = 14 + headerSize + paletteBytes;
    // Rows are padded to a multiple of 4 bytes; for example, 7 pixels at 24 bits give (168 + 31) /
    // 32 * 4 = 24 bytes.
    const std::uint32_t stride = static_cast<std::uint32_t>((bits * image.width + 31) / 32 * 4);
    Bytes out = {'B', 'M'};
    // The file header holds the total size, two zero reserved words and the offset of the pixel
    // data.
    put32(out, offset + stride * static_cast<std::uint32_t>(image.height));
    put32(out, 0);
    put32(out, offset);
    put32(out, headerSize);
    put32(out, static_cast<std::uint32_t>(image.width));
    // A negative height marks top-down row order.
    put32(out, static_cast<std::uint32_t>(kind == BMPKind::topDown24 ? -image.height : image.height));
    put16(out, 1);
    put16(out, bits);
    // Compression 3 means bit fields, with the masks in the V4 header; every other kind is
    // uncompressed.
    put32(out, v4 ? 3 : 0);
    put32(out, stride * static_cast<std::uint32_t>(image.height));
    put32(out, 2835), put32(out, 2835);
    // The number of palette colours, followed by zero important colours.
    put32(out, static_cast<std::uint32_t>(palette.size()));
    put32(out, 0);
    if (v4) {
        // The red, green, blue and alpha masks come before the colour-space type, and 48 zero
        // bytes then fill the endpoint and gamma fields to reach 108 bytes.
        put32(out, 0x00ff0000), put32(out, 0x0000ff00), put32(out, 0x000000ff), put32(out, 0xff000000);
        put32(out, 0x73524742);  // 'sRGB'
        out.resize(out.size() + 48, 0);
    }
    for (const auto& [colour, index] : palette) {
        // Palette entries are stored as blue, green, red and a zero byte.
        out.insert(out.end(),
                   {std::uint8_t(colour), std::uint8_t(colour >> 8), std::uint8_t(colour >> 16), 0});
    }
    for (std::int64_t stored = 0; stored < image.height; ++stored) {
        // Rows are bottom-up unless the kind is topDown24, so stored row 0 is otherwise the last
        // image row.
        const std::int64_t y = kind == BMPKind::topDown24 ? stored : image.height - 1 - stored;
        Bytes row;
        for (std::int64_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixels.data() + (y * image.width + x) * 4;
            switch (bits) {
                case 32:
                    // Bytes are stored B, G, R, A, which matches the little-endian masks above.
                    row.insert(row.end(), {p[2], p[1], p[0], p[3]});
                    break;
                case 24:
                    row.insert(row.end(), {p[2], p[1], p[0]});
                    break;
                case 16:
                    // 5 bits per channel, with red at bit 10, green at bit 5 and blue at bit 0;
                    // the low 3 bits of each channel are dropped.
                    put16(row, std::uint32_t(p[0] >> 3) << 10 | std::uint32_t(p[1] >> 3) << 5 | (p[2] >> 3));
                    break;
                case 8:
                    row.push_back(static_cast<std::uint8_t>(palette[rgb(x, y)]));
                    break;
                case 4:
                    // An even x starts a byte with its index in the high nibble, and the odd
                    // neighbour fills the low nibble.
                    if (x % 2 == 0) {
                        row.push_back(static_cast<std::uint8_t>(palette[rgb(x, y)] << 4));
                    } else {
                        row.back() |= static_cast<std::uint8_t>(palette[rgb(x, y)]);
                    }
                    break;
            }
        }
        // Pads with zeros up to the stride.
        row.resize(stride, 0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-imaging-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in pattern with a unique name and creates the folder.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing, and any failure is ignored.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, const Bytes& bytes) const {
    const std::filesystem::path path = file(name);
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A path that cannot be opened gives an empty result rather than an error.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool toolAvailable(const std::string& tool) {
    // command -v succeeds only when the shell finds the tool, and its output is discarded.
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool runTool(const std::string& commandLine) {
    // Output is discarded, and success means an exit status of 0.
    return std::system((commandLine + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace qv::imaging_test
