// Tracing through the C interface with the real engine.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "tracer/config.h"
#include "tests/support/resource_use.h"
#include "vec/include/quorvel_vec.h"

namespace {

// Straight RGBA bytes, 4 a pixel, row after row; rgba must hold width × height × 4 bytes, because
// put does no bounds check.
struct Image {
    std::vector<uint8_t> rgba;
    uint32_t width;
    uint32_t height;
};

void put(Image& image, uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    // size_t{y} widens before the multiply so large images cannot overflow 32 bits; for example
    // x=3, y=2 and width 32 give (64 + 3) × 4 = byte 268.
    uint8_t* p = &image.rgba[(size_t{y} * image.width + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

// A disc (curved outlines), two close shades (layer difference), two squares touching at a
// corner (diagonal connection) and lone specks (speckle filter) on a light background.
Image sampleImage() {
    Image image{std::vector<uint8_t>(32 * 32 * 4), 32, 32};
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            // The red channel is 236 on the left half and 228 on the right, giving the two close
            // background shades.
            put(image, x, y, x < 16 ? 236 : 228, 232, 220);
            // The centre sits between pixels at (20.5, 11.5), and the test is squared distance
            // under 49, so the disc's radius is just under 7.
            const double dx = x - 20.5, dy = y - 11.5;
            if (dx * dx + dy * dy < 49)
                put(image, x, y, 200, 40, 30);
        }
    }
    for (uint32_t y = 18; y < 24; ++y) {
        for (uint32_t x = 2; x < 8; ++x) {
            put(image, x, y, 30, 30, 90);
            // The second square is shifted by 6 on both axes, so its corner pixel (8,24) touches
            // the first square's (7,23) only diagonally.
            put(image, x + 6, y + 6, 30, 30, 90);
        }
    }
    put(image, 27, 27, 10, 200, 10);
    put(image, 28, 3, 10, 200, 10);
    return image;
}

struct Trace {
    int32_t status;
    std::string text;  // the SVG on success, else the message
};

// Copies whichever string the status selects before freeing both; a null err gives empty text, and
// both pointers are freed on every path.
Trace trace(const Image& image, int32_t speckle, int32_t colorPrecision, int32_t layerDifference,
            int32_t pathPrecision) {
    char* svg = nullptr;
    char* err = nullptr;
    const int32_t status =
        qv_vec_trace_facetor_rgba(image.rgba.data(), image.width, image.height, speckle, colorPrecision,
                                  layerDifference, pathPrecision, &svg, &err);
    Trace result{status, status == 0 ? std::string(svg) : std::string(err ? err : "")};
    qv_vec_free_string(svg);
    qv_vec_free_string(err);
    return result;
}

// EXPECT rather than ASSERT lets the test carry on, and on failure the error message is returned
// so later comparisons show it.
std::string svgOf(const Image& image, int32_t speckle, int32_t colorPrecision, int32_t layerDifference,
                  int32_t pathPrecision = 2) {
    const Trace result = trace(image, speckle, colorPrecision, layerDifference, pathPrecision);
    EXPECT_EQ(result.status, 0) << result.text;
    return result.text;
}

// Collects each run of digits and dots inside every d="..." attribute; signs, letters and spaces
// only split runs, so d="M1.5 -2L3" yields "1.5", "2" and "3".
std::vector<std::string> pathNumbers(const std::string& svg) {
    std::vector<std::string> numbers;
    for (size_t at = svg.find(" d=\""); at != std::string::npos; at = svg.find(" d=\"", at + 1)) {
        const size_t end = svg.find('"', at + 4);
        std::string current;
        // The loop includes the closing quote at end, which flushes a number that runs right up to
        // it.
        for (size_t i = at + 4; i <= end; ++i) {
            const char c = svg[i];
            if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
                current += c;
            } else if (!current.empty()) {
                numbers.push_back(current);
                current.clear();
            }
        }
    }
    return numbers;
}

TEST(TraceEntry, RootTagEndsWithSizeAndViewBox) {
    Image image{std::vector<uint8_t>(640 * 480 * 4, 255), 640, 480};
    for (uint32_t y = 100; y < 300; ++y)
        for (uint32_t x = 200; x < 400; ++x) put(image, x, y, 20, 60, 200);
    const std::string svg = svgOf(image, 4, 6, 16);
    const size_t tag = svg.find("<svg");
    ASSERT_NE(tag, std::string::npos);
    // Cuts out the root start tag from "<svg" through its first '>'.
    const std::string startTag = svg.substr(tag, svg.find('>', tag) - tag + 1);
    EXPECT_NE(startTag.find(" width=\"640\" height=\"480\" viewBox=\"0 0 640 480\">"), std::string::npos)
        << startTag;
    // The generator comment must begin on the second line, directly after the first newline.
    EXPECT_EQ(svg.find("<!-- Generator: Clustrum Facetor 1.0.0 -->"), svg.find('\n') + 1);
}

TEST(TraceEntry, OutOfRangeTuningValuesTraceAsTheirClampedValues) {
    const Image image = sampleImage();
    // Each pair traces the image once with an out-of-range value and once with the bound it should
    // clamp to; identical SVG shows the clamp.
    const struct {
        const char* label;
        std::string given, clamped;
    } cases[] = {
        {"negative speckle", svgOf(image, -5, 6, 16), svgOf(image, 0, 6, 16)},
        {"colour precision 0", svgOf(image, 0, 0, 16), svgOf(image, 0, 1, 16)},
        {"colour precision 12", svgOf(image, 0, 12, 16), svgOf(image, 0, 8, 16)},
        {"layer difference 0", svgOf(image, 0, 8, 0), svgOf(image, 0, 8, 1)},
        {"layer difference 300", svgOf(image, 0, 8, 300), svgOf(image, 0, 8, 255)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.given, c.clamped) << c.label;

    // Each value reaches the engine: its extremes trace this image differently.
    EXPECT_NE(svgOf(image, 0, 6, 16), svgOf(image, 3, 6, 16));
    EXPECT_NE(svgOf(image, 0, 1, 16), svgOf(image, 0, 8, 16));
    EXPECT_NE(svgOf(image, 0, 8, 1), svgOf(image, 0, 8, 255));
}

TEST(TraceEntry, LayerDifferenceZeroWouldConnectDiagonalsInTheEngine) {
    // Shows the fixture above tells layer difference 0 from 1, so the clamp to 1 is observable.
    const Image image = sampleImage();
    // Builds the engine config directly, bypassing the clamp in the C entry, so layer difference 0
    // really reaches the engine.
    qv::clustering::ColorImage engineImage{image.rgba, image.width, image.height};
    qv::tracer::Config config;
    config.filter_speckle = 0;
    config.color_precision = 8;
    config.layer_difference = 0;
    const std::string zero = qv::tracer::Config::build(config).to_svg(engineImage);
    config.layer_difference = 1;
    const std::string one = qv::tracer::Config::build(config).to_svg(engineImage);
    EXPECT_NE(zero, one);
}

TEST(TraceEntry, PathPrecisionSetsTheDecimals) {
    const Image image = sampleImage();
    // Counts the digits after the dot; numbers without a dot count as 0.
    const auto maxDecimals = [](const std::vector<std::string>& numbers) {
        size_t most = 0;
        for (const std::string& n : numbers) {
            const size_t dot = n.find('.');
            if (dot != std::string::npos)
                most = std::max(most, n.size() - dot - 1);
        }
        return most;
    };
    // A precision of -1 leaves the engine config's own path precision in place, and the test
    // expects at most two decimals then; 0 must give whole numbers.
    const std::vector<std::string> unset = pathNumbers(svgOf(image, 0, 6, 16, -1));
    const std::vector<std::string> whole = pathNumbers(svgOf(image, 0, 6, 16, 0));
    ASSERT_FALSE(unset.empty());
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(maxDecimals(unset), 2u);
    EXPECT_EQ(maxDecimals(whole), 0u);
}

TEST(TraceEntry, LeavesTheCallersPixelsUnchanged) {
    Image image = sampleImage();
    // The transparent row keeps the input from being all opaque, and the caller's copy must still
    // match afterwards.
    for (uint32_t x = 0; x < 32; ++x) put(image, x, 0, 0, 0, 0, 0);  // transparent row: key colour replaced
    const std::vector<uint8_t> before = image.rgba;
    svgOf(image, 2, 6, 16);
    EXPECT_EQ(image.rgba, before);
}

TEST(TraceEntry, WrapsEngineAndSizeFailuresInItsMessages) {
    // A transparent pixel asks for a key colour; every candidate being present leaves none.
    std::vector<std::array<uint8_t, 3>> candidates = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                                      {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    // Seven steps per channel (0, 37, …, 222) give 343 grey-and-colour candidates, plus the six
    // above, so count is 349.
    for (int r = 0; r <= 222; r += 37)
        for (int g = 0; g <= 222; g += 37)
            for (int b = 0; b <= 222; b += 37) candidates.push_back({uint8_t(r), uint8_t(g), uint8_t(b)});
    const uint32_t count = static_cast<uint32_t>(candidates.size());
    // One column of count + 1 pixels: every candidate once, then a final transparent pixel.
    Image keyless{std::vector<uint8_t>((count + 1) * 4), 1, count + 1};
    for (uint32_t y = 0; y < count; ++y)
        put(keyless, 0, y, candidates[y][0], candidates[y][1], candidates[y][2]);
    put(keyless, 0, count, 1, 2, 3, 0);

    // Width 0 gives a pixel count of 0, so the entry passes it on and trace_rgba_to_svg rejects
    // it; the 4 bytes are never read.
    const Image empty{std::vector<uint8_t>(4), 0, 1};
    const struct {
        const Image* image;
        const char* message;
    } cases[] = {
        {&keyless, "Facetor trace failed: unable to find an unused color in image to use as key"},
        {&empty, "Image dimensions must be non-zero"},
    };
    for (const auto& c : cases) {
        const Trace result = trace(*c.image, 4, 6, 16, 2);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.text, c.message);
    }
}

TEST(TraceEntry, PrecisionBeyondTheWriterFailsBeforeAnyWork) {
    Image small{std::vector<uint8_t>(8 * 8 * 4, 200), 8, 8};
    put(small, 3, 3, 10, 20, 30);
    // Both precisions must fail at config building, and the peak memory bound shows nothing large
    // was allocated first.
    for (const int32_t precision : {65536, INT32_MAX}) {
        Trace result;
        const auto use = qv::testing::measureUse([&] { result = trace(small, 4, 6, 16, precision); });
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.text, "Facetor config error: Formatting argument out of range");
        EXPECT_LT(use.peakResidentMB, 1024.0);
    }
    // The largest precision the writer can use still traces.
    EXPECT_EQ(trace(small, 4, 6, 16, 65535).status, 0);
}

}  // namespace
