#include "engine/export/pdf_image_page.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <span>
#include <string>

#include "base/imaging/image_codec.h"

namespace qv::PDFImagePage {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Some readers round an image's far edges to the next whole device pixel even when they
// already lie on one, and then resample an image that fills whole pixels exactly one
// pixel wider and taller. A thousandth of a point on each side, far below any device
// pixel, keeps them at one image pixel per device pixel.
constexpr double kImageInset = 0.001;

// Objects in file order; the cross-reference table lists them by these numbers.
enum Object : int { kCatalog = 1, kPages, kPage, kImage, kAlphaMask, kContents, kObjectCount };

Bytes deflated(std::span<const std::uint8_t> input) {
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
        throw ImageCodecError::encodingFailed("Failed to initialize PDF image compression");
    }
    // zlib counts input in uInt, so very large planes are fed in pieces.
    constexpr std::size_t kMaxFeed = std::numeric_limits<uInt>::max();
    Bytes out;
    out.reserve(deflateBound(&stream, static_cast<uLong>(std::min<std::size_t>(input.size(), kMaxFeed))));
    std::uint8_t chunk[1 << 16];
    std::size_t fed = 0;
    int status = Z_OK;
    do {
        if (stream.avail_in == 0 && fed < input.size()) {
            const std::size_t length = std::min(kMaxFeed, input.size() - fed);
            stream.next_in = const_cast<Bytef*>(input.data() + fed);
            stream.avail_in = static_cast<uInt>(length);
            fed += length;
        }
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = deflate(&stream, fed == input.size() ? Z_FINISH : Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    } while (status == Z_OK);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw ImageCodecError::encodingFailed("Failed to compress PDF image data");
    return out;
}

// Readers smooth the colour image and its mask apart, so the colour hidden under fully
// transparent pixels shows at the edges of what is painted. Each such pixel next to paint
// takes the alpha-weighted colour of its painted neighbours instead of the black it has.
void bleedIntoTransparentPixels(const RGBAImage& image, const Bytes& alpha, Bytes& rgb) {
    const std::int64_t width = image.width, height = image.height;
    std::vector<bool> rowHasPaint(static_cast<std::size_t>(height));
    for (std::int64_t y = 0; y < height; ++y) {
        const auto row = alpha.begin() + y * width;
        rowHasPaint[y] = std::any_of(row, row + width, [](std::uint8_t a) { return a != 0; });
    }
    for (std::int64_t y = 0; y < height; ++y) {
        const std::int64_t top = std::max<std::int64_t>(y - 1, 0), bottom = std::min(y + 1, height - 1);
        if (!rowHasPaint[top] && !rowHasPaint[y] && !rowHasPaint[bottom]) continue;
        for (std::int64_t x = 0; x < width; ++x) {
            if (alpha[y * width + x] != 0) continue;
            const std::int64_t left = std::max<std::int64_t>(x - 1, 0), right = std::min(x + 1, width - 1);
            std::uint64_t sum[3] = {0, 0, 0}, weight = 0;
            for (std::int64_t ny = top; ny <= bottom; ++ny) {
                for (std::int64_t nx = left; nx <= right; ++nx) {
                    const std::uint8_t a = alpha[ny * width + nx];
                    if (a == 0) continue;
                    const std::uint8_t* pixel = &image.pixels[(ny * width + nx) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += std::uint64_t{pixel[c]} * a;
                    weight += a;
                }
            }
            if (weight == 0) continue;
            for (int c = 0; c < 3; ++c)
                rgb[(y * width + x) * 3 + c] = static_cast<std::uint8_t>((sum[c] + weight / 2) / weight);
        }
    }
}

// The colour samples and the alpha samples of the image, each as one plane.
std::pair<Bytes, Bytes> splitPlanes(const RGBAImage& image) {
    const std::size_t count = image.pixels.size() / 4;
    Bytes rgb(count * 3);
    Bytes alpha(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* pixel = &image.pixels[i * 4];
        std::copy(pixel, pixel + 3, &rgb[i * 3]);
        alpha[i] = pixel[3];
    }
    bleedIntoTransparentPixels(image, alpha, rgb);
    return {std::move(rgb), std::move(alpha)};
}

class PDFFile {
  public:
    PDFFile() {
        // The comment of bytes above 127 tells transfer tools the file is binary.
        append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    }

    void beginObject(int number) {
        offsets_[number] = bytes_.size();
        append(std::to_string(number) + " 0 obj\n");
    }
    void object(int number, const std::string& dictionary) {
        beginObject(number);
        append(dictionary + "\nendobj\n");
    }
    void streamObject(int number, const std::string& dictionaryEntries, std::span<const std::uint8_t> data) {
        beginObject(number);
        const std::string separator = dictionaryEntries.empty() ? "" : " ";
        append("<< " + dictionaryEntries + separator + "/Length " + std::to_string(data.size()) + " >>\nstream\n");
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        append("\nendstream\nendobj\n");
    }

    Bytes finish(int rootObject) && {
        const std::size_t xref = bytes_.size();
        append("xref\n0 " + std::to_string(kObjectCount) + "\n0000000000 65535 f \n");
        for (int number = 1; number < kObjectCount; ++number) {
            char line[24];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets_[number]);
            append(line);
        }
        append("trailer\n<< /Size " + std::to_string(kObjectCount) + " /Root " + std::to_string(rootObject) +
               " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
        return std::move(bytes_);
    }

  private:
    void append(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }

    Bytes bytes_;
    std::size_t offsets_[kObjectCount] = {};
};

// Fixed notation, as PDF has no exponents, with the zeros after the point dropped.
std::string pdfNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string number = text;
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    return number == "-0" ? "0" : number;
}

std::string reference(int number) { return std::to_string(number) + " 0 R"; }

std::string imageEntries(const RGBAImage& image, const char* colorSpace) {
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
           std::to_string(image.height) + " /ColorSpace " + colorSpace +
           " /BitsPerComponent 8 /Filter /FlateDecode";
}

}  // namespace

std::vector<std::uint8_t> write(const RGBAImage& image, double pageWidth, double pageHeight) {
    const auto [rgb, alpha] = splitPlanes(image);
    const std::string width = pdfNumber(pageWidth);
    const std::string height = pdfNumber(pageHeight);
    // An image fills the unit square; the matrix stretches it over the page, inset by a hair.
    const std::string contents = "q\n" + pdfNumber(pageWidth - 2 * kImageInset) + " 0 0 " +
                                 pdfNumber(pageHeight - 2 * kImageInset) + " " + pdfNumber(kImageInset) + " " +
                                 pdfNumber(kImageInset) + " cm\n/Im0 Do\nQ\n";

    PDFFile file;
    file.object(kCatalog, "<< /Type /Catalog /Pages " + reference(kPages) + " >>");
    file.object(kPages, "<< /Type /Pages /Kids [" + reference(kPage) + "] /Count 1 >>");
    file.object(kPage, "<< /Type /Page /Parent " + reference(kPages) + " /MediaBox [0 0 " + width + " " + height +
                           "] /Resources << /XObject << /Im0 " + reference(kImage) + " >> >> /Contents " +
                           reference(kContents) + " >>");
    file.streamObject(kImage, imageEntries(image, "/DeviceRGB") + " /SMask " + reference(kAlphaMask), deflated(rgb));
    file.streamObject(kAlphaMask, imageEntries(image, "/DeviceGray"), deflated(alpha));
    file.streamObject(kContents, "",
                      std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
    return std::move(file).finish(kCatalog);
}

}  // namespace qv::PDFImagePage
