/*
 * Prepares a raster image for text recognition and turns what the engine reports into ordered
 * pixel boxes. recognizeText checks the buffer and flattens any transparency with
 * compositeTransparentInputIfNeeded. It then hands the opaque copy to runTesseract and converts
 * the normalised observations into top-left pixel boxes with boxesFromObservations. Last,
 * sortInReadingOrder puts them in reading order; it consults comesBefore alone, always asking
 * whether the right run's head goes before the left one's.
 */
#include "engine/text/text_recognition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/strings/strings.h"
#include "engine/text/text_recognition_p.h"

namespace qv::TextRecognition {

namespace {

// Enough pixels to judge transparency and ink colour without reading a large image whole.
constexpr std::int64_t kTransparencySamples = 4096;
// Alpha from here up counts as opaque: encoders leave a few levels of slack at the edges.
constexpr int kOpaqueAlpha = 250;
// Only pixels at least half opaque show the ink's colour.
constexpr int kMeasuredAlpha = 128;
// Median sampled luminance above this means light ink, which needs a dark background.
constexpr double kLightInkLuminance = 0.72;
constexpr std::uint8_t kDarkBackground[3] = {24, 24, 27};
constexpr std::uint8_t kLightBackground[3] = {255, 255, 255};
// Lines read with less confidence than this are mostly noise.
constexpr double kMinimumConfidence = 0.2;

// Rec. 709 weights applied straight to the stored bytes: 0 for black, 1 for white, 0.7152 for pure
// green, which still counts as dark ink.
double luminance(const std::uint8_t* pixel) {
    return (0.2126 * pixel[0] + 0.7152 * pixel[1] + 0.0722 * pixel[2]) / 255.0;
}

}  // namespace

RGBAImage compositeTransparentInputIfNeeded(const RGBAImage& image) {
    const std::int64_t n = image.width * image.height;
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != static_cast<std::size_t>(n) * 4) return image;

    // Sampling step: a 1000 x 1000 image has n = 1,000,000, stride 244 and 4,099 samples; below
    // 4,096 pixels every pixel is read.
    const std::int64_t stride = n >= kTransparencySamples ? n / kTransparencySamples : 1;
    bool transparent = false;
    std::vector<double> inkLuminance;
    for (std::int64_t i = 0; i < n; i += stride) {
        const std::uint8_t* pixel = &image.pixels[static_cast<std::size_t>(i) * 4];
        if (pixel[3] < kOpaqueAlpha) transparent = true;
        // A pixel with alpha from 128 to 249 both marks the image transparent and counts as ink.
        if (pixel[3] >= kMeasuredAlpha) inkLuminance.push_back(luminance(pixel));
    }
    if (!transparent) return image;

    const std::uint8_t* background = kLightBackground;
    if (!inkLuminance.empty()) {
        std::sort(inkLuminance.begin(), inkLuminance.end());
        // The element at size / 2 is the median, the upper one for an even count; with no sample
        // at least half opaque the background stays white.
        if (inkLuminance[inkLuminance.size() / 2] > kLightInkLuminance) background = kDarkBackground;
    }

    RGBAImage flat{std::vector<std::uint8_t>(image.pixels.size()), image.width, image.height};
    for (std::size_t p = 0; p < image.pixels.size(); p += 4) {
        const double a = image.pixels[p + 3] / 255.0;
        for (int c = 0; c < 3; ++c) {
            // Per-channel compositing over the background: alpha 128 (a about 0.502) of red 200
            // over white gives round(100.4 + 127.0) = 227.
            const double value = std::round(a * image.pixels[p + c] + (1 - a) * background[c]);
            flat.pixels[p + c] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
        }
        flat.pixels[p + 3] = 255;
    }
    return flat;
}

std::vector<RecognizedTextBox> boxesFromObservations(const std::vector<TextObservation>& observations,
                                                     double width, double height) {
    std::vector<RecognizedTextBox> boxes;
    for (const TextObservation& observation : observations) {
        std::string text(strings::trim(observation.text));
        const double confidence = observation.confidence;
        if (text.empty() || confidence < kMinimumConfidence) continue;

        const double rx = observation.boxX * width, ry = observation.boxY * height;
        const double rw = observation.boxWidth * width, rh = observation.boxHeight * height;
        RecognizedTextBox box;
        box.text = std::move(text);
        box.confidence = confidence;
        box.x = std::max(rx, 0.0);
        // The engine's box origin is the bottom left, so the top edge is height - (ry + rh):
        // height 100, boxY 0.1 and boxHeight 0.2 give ry 10, rh 20 and y 70.
        box.y = std::max(height - (ry + rh), 0.0);
        box.width = std::max(std::min(rw, width - box.x), 1.0);
        box.height = std::max(std::min(rh, height - box.y), 1.0);
        const NormalizedPoint& bl = observation.bottomLeft;
        const NormalizedPoint& br = observation.bottomRight;
        // Both ends are flipped to the top-left frame, so a baseline rising to the right has a
        // negative angle: bl (0.1, 0.5) and br (0.5, 0.6) on 100 x 100 give atan2(-10, 40), about
        // -14 degrees.
        box.baselineAngleDegrees =
            std::atan2((1 - br.y) * height - (1 - bl.y) * height, br.x * width - bl.x * width) * 180 / std::numbers::pi;
        box.normalizedBox = {observation.boxX, observation.boxY, observation.boxWidth, observation.boxHeight};
        boxes.push_back(std::move(box));
    }
    return boxes;
}

bool comesBefore(const RecognizedTextBox& a, const RecognizedTextBox& b) {
    // Tops this far apart belong to different lines.
    const double lineGap = std::max(0.4 * std::min(a.height, b.height), 4.0);
    // Heights 20 and 30 give a gap of 8, so tops at 100 and 106 share a line and x decides; the
    // floor of 4 keeps tiny boxes on one line from splitting.
    if (std::abs(a.y - b.y) > lineGap) return a.y < b.y;
    return a.x < b.x;
}

void sortInReadingOrder(std::vector<RecognizedTextBox>& boxes) {
    // Bottom-up merge sort: runs of width 1, 2, 4 and so on are merged from boxes into scratch,
    // and every index is written on every pass.
    std::vector<RecognizedTextBox> scratch(boxes.size());
    for (std::size_t width = 1; width < boxes.size(); width *= 2) {
        for (std::size_t left = 0; left < boxes.size(); left += 2 * width) {
            const std::size_t middle = std::min(left + width, boxes.size());
            const std::size_t right = std::min(left + 2 * width, boxes.size());
            std::size_t i = left, j = middle, out = left;
            // The right run's head goes first only when the test says so: equal boxes keep their order.
            while (i < middle && j < right) {
                scratch[out++] = comesBefore(boxes[j], boxes[i]) ? std::move(boxes[j++]) : std::move(boxes[i++]);
            }
            while (i < middle) scratch[out++] = std::move(boxes[i++]);
            while (j < right) scratch[out++] = std::move(boxes[j++]);
        }
        // Afterwards boxes holds the merged pass, and scratch holds moved-from boxes that the next
        // pass overwrites.
        boxes.swap(scratch);
    }
}

std::vector<RecognizedTextBox> recognizeText(const RGBAImage& image, const std::vector<std::string>& languages,
                                             float minimumTextHeight) {
    if (image.width < 1 || image.height < 1) return {};
    // Checked here because compositing would hand a wrong-sized buffer back unchanged and let it
    // reach the engine.
    if (image.pixels.size() != static_cast<std::size_t>(image.width * image.height) * 4) {
        throw TextRecognitionError("The image's pixel buffer does not hold width x height x 4 bytes.");
    }
    const RGBAImage opaque = compositeTransparentInputIfNeeded(image);
    std::vector<RecognizedTextBox> boxes =
        boxesFromObservations(runTesseract(opaque, languages, minimumTextHeight), static_cast<double>(image.width),
                              static_cast<double>(image.height));
    sortInReadingOrder(boxes);
    return boxes;
}

}  // namespace qv::TextRecognition
