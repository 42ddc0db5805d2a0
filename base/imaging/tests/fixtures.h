#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/imaging/rgba_image.h"

namespace qv {
// Lets test failures show sizes and the first pixels instead of raw bytes.
void PrintTo(const RGBAImage& image, std::ostream* out);
}  // namespace qv

namespace qv::imaging_test {

using Bytes = std::vector<std::uint8_t>;

// A deterministic picture whose every pixel differs from its neighbours; with alpha it
// also holds fully transparent (with colour underneath), partial and opaque pixels.
RGBAImage makePicture(std::int64_t width, std::int64_t height, bool withAlpha);
RGBAImage solidImage(std::int64_t width, std::int64_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                     std::uint8_t a);
// What any decoder must hand back for straight pixels: the values a premultiplied 8-bit surface keeps.
RGBAImage settled(const RGBAImage& image);
std::vector<int> pixel(const RGBAImage& image, std::int64_t x, std::int64_t y);
int maxChannelDifference(const RGBAImage& a, const RGBAImage& b);

// A TIFF-structured EXIF block with one IFD0 entry: orientation as SHORT.
Bytes exifBlock(std::uint32_t orientation, bool bigEndian, bool withExifPrefix);
// An ICC profile with sRGB primaries and white point but linear (gamma 1) curves.
Bytes linearRGBProfile();
Bytes linearGreyProfile();
// sRGB encoding of a linear value given as 0..255.
int linearToSRGB(int linear);

enum class PNGLayout { rgba8, grey8, palette8WithTransparency, rgba16, interlacedRGBA8 };
struct PNGOptions {
    std::optional<Bytes> exif;
    std::optional<Bytes> icc;
    PNGLayout layout = PNGLayout::rgba8;
};
Bytes writePNGFile(const RGBAImage& image, const PNGOptions& options = {});
// Inserts a raw chunk (with a correct CRC) right after IHDR, past libpng's own checks.
Bytes withChunkAfterHeader(const Bytes& png, const char* type, const Bytes& data);
Bytes zlibCompress(const Bytes& data);

struct JPEGOptions {
    std::optional<Bytes> exif;
    std::optional<Bytes> icc;
    bool grey = false;
    // Stored as Adobe-style inverted CMYK with no black: C, M, Y samples carry R, G, B.
    bool invertedCMYK = false;
    int quality = 95;
};
Bytes writeJPEGFile(const RGBAImage& image, const JPEGOptions& options = {});

struct TIFFOptions {
    std::optional<std::uint16_t> orientation;
    std::optional<Bytes> icc;
    bool associatedAlpha = false;
};
Bytes writeTIFFFile(const RGBAImage& image, const TIFFOptions& options = {});

enum class BMPKind { rgb24, bitfields32WithAlpha, palette8, palette4, rgb555, topDown24 };
Bytes writeBMPFile(const RGBAImage& image, BMPKind kind);

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path file(const std::string& name) const { return path_ / name; }
    std::filesystem::path write(const std::string& name, const Bytes& bytes) const;

  private:
    std::filesystem::path path_;
};

Bytes readFile(const std::filesystem::path& path);
bool toolAvailable(const std::string& tool);
// Runs a Debian tool on fixture paths made by the test; true when it exits 0.
bool runTool(const std::string& commandLine);

}  // namespace qv::imaging_test
