/*
 * Draws the five fixture pictures, each from the shape painter in a fixed back-to-front order so
 * that later shapes cover earlier ones. Coordinates are in units of the image width, so a backdrop
 * covering a 640 × 480 image measures 1 by 0.75. Pictures on transparency leave their corners
 * untouched; the others paint a full-size opaque rectangle first. drawStudioSamples pairs each
 * picture with its output file name.
 */
#include "samples/studio_samples.h"

#include <cmath>
#include <numbers>

#include "samples/shape_painting.h"

namespace qv::samples {
namespace {

constexpr double kPi = std::numbers::pi;
const Colour kWhite{255, 255, 255};
const Colour kInk{33, 37, 41};

// A round badge on transparency: a navy rim with a dotted track, a gold field, a white star and a
// red ribbon across.
RGBAImage badge() {
    RGBAImage image = blankImage(512, 512);
    paint(image, disc(0.5, 0.5, 0.46), {24, 44, 97});
    paint(image, ring(0.5, 0.5, 0.405, 0.012), {242, 196, 62});
    // Places 24 gold dots 15° apart on radius 0.435, between the ring at 0.405 and the rim's edge
    // at 0.46.
    for (int i = 0; i < 24; ++i) {
        const double angle = i * kPi / 12;
        paint(image, disc(0.5 + 0.435 * std::cos(angle), 0.5 + 0.435 * std::sin(angle), 0.009), {242, 196, 62});
    }
    // The field is painted after the ring and dots and reaches only to 0.37, so the ring at 0.405
    // ± 0.006 stays visible.
    paint(image, disc(0.5, 0.5, 0.37), {247, 181, 41});
    paint(image, star(0.5, 0.45, 0.2, 0.085), kWhite);
    // Six corners give the ribbon a notch at each end, cut in to x 0.2 and 0.8 at its middle
    // height of 0.72.
    paint(image, polygon({{0.16, 0.62}, {0.84, 0.62}, {0.8, 0.72}, {0.84, 0.82}, {0.16, 0.82}, {0.2, 0.72}}), {200, 40, 52});
    paint(image, roundedRect(0.27, 0.69, 0.46, 0.06, 0.03), {250, 238, 240});
    return image;
}

// Draws a shaft and a triangular head whose tip is the end point. The head's base is 0.03 back
// along the direction and spread 0.016 to each side. From (0.5, 0.13) to (0.5, 0.2) the angle is
// π/2, so the base centre is (0.5, 0.17) and the base corners are (0.516, 0.17) and (0.484, 0.17).
void arrow(RGBAImage& image, double x0, double y0, double x1, double y1) {
    paint(image, segment(x0, y0, x1, y1, 0.006), kInk);
    const double angle = std::atan2(y1 - y0, x1 - x0);
    const double back = 0.03;
    const double side = 0.016;
    const double bx = x1 - back * std::cos(angle), by = y1 - back * std::sin(angle);
    paint(image, polygon({{x1, y1},
                          {bx + side * std::sin(angle), by - side * std::cos(angle)},
                          {bx - side * std::sin(angle), by + side * std::cos(angle)}}),
          kInk);
}

// A small process chart on white: start, two steps, a decision diamond and an end, joined by arrows.
RGBAImage flowchart() {
    RGBAImage image = blankImage(640, 480);
    // 0.75 is 480 / 640, the image height in width units, so the white backdrop fills the image.
    paint(image, roundedRect(0, 0, 1, 0.75, 0), kWhite);
    paint(image, roundedRect(0.36, 0.04, 0.28, 0.09, 0.045), {76, 175, 80});        // start
    paint(image, roundedRect(0.34, 0.2, 0.32, 0.1, 0.012), {66, 133, 244});         // step
    paint(image, polygon({{0.5, 0.37}, {0.63, 0.45}, {0.5, 0.53}, {0.37, 0.45}}), {251, 188, 5});  // decision
    paint(image, roundedRect(0.06, 0.4, 0.22, 0.1, 0.012), {66, 133, 244});         // side step
    paint(image, roundedRect(0.36, 0.61, 0.28, 0.09, 0.045), {219, 68, 55});        // end
    // Two thin white bars at y 0.24 and 0.26 stand for text on the step box.
    for (const double y : {0.24, 0.26})  // lines of text on the step
        paint(image, roundedRect(0.39, y - 0.004, 0.22, 0.008, 0.004), kWhite);
    arrow(image, 0.5, 0.13, 0.5, 0.2);
    arrow(image, 0.5, 0.3, 0.5, 0.37);
    arrow(image, 0.5, 0.53, 0.5, 0.61);
    arrow(image, 0.37, 0.45, 0.28, 0.45);
    // The return path runs up from the side step's top to y 0.25, then the arrow runs right into
    // the main step's left edge at 0.34.
    paint(image, segment(0.17, 0.4, 0.17, 0.25, 0.006), kInk);
    arrow(image, 0.17, 0.25, 0.34, 0.25);
    return image;
}

// Two series over a light grid on white, with axes and round markers.
RGBAImage lineChart() {
    RGBAImage image = blankImage(640, 400);
    // 0.625 is 400 / 640, the image height in width units.
    paint(image, roundedRect(0, 0, 1, 0.625, 0), kWhite);
    const double left = 0.09, right = 0.96, top = 0.05, bottom = 0.55;
    for (int i = 0; i <= 5; ++i) {
        // Six horizontal lines split the plot height into fifths, and nine vertical lines split
        // the width into eighths, one per data point.
        const double y = top + (bottom - top) * i / 5;
        paint(image, segment(left, y, right, y, 0.002), {222, 226, 230});
    }
    for (int i = 0; i <= 8; ++i) {
        const double x = left + (right - left) * i / 8;
        paint(image, segment(x, top, x, bottom, 0.002), {233, 236, 239});
    }
    // The axes are painted after the grid so they lie on top of it.
    paint(image, segment(left, bottom, right, bottom, 0.004), kInk);
    paint(image, segment(left, top, left, bottom, 0.004), kInk);
    const double first[] = {0.2, 0.35, 0.3, 0.55, 0.5, 0.7, 0.62, 0.85, 0.8};
    const double second[] = {0.6, 0.52, 0.58, 0.4, 0.45, 0.3, 0.38, 0.25, 0.2};
    for (const auto& [series, colour] : {std::pair{first, Colour{13, 110, 253}}, std::pair{second, Colour{253, 126, 20}}}) {
        for (int i = 0; i < 9; ++i) {
            const double x = left + (right - left) * i / 8;
            // Values are fractions of the plot height measured up from the bottom: 0.2 gives 0.55
            // − 0.5 × 0.2 = 0.45.
            const double y = bottom - (bottom - top) * series[i];
            // Each point after the first is joined to the previous one. The line into a point is
            // drawn before its marker, while the next line starts on top of that marker.
            if (i > 0) {
                const double px = left + (right - left) * (i - 1) / 8;
                const double py = bottom - (bottom - top) * series[i - 1];
                paint(image, segment(px, py, x, y, 0.006), colour);
            }
            // A coloured dot with a white centre forms a ring marker.
            paint(image, disc(x, y, 0.011), colour);
            paint(image, disc(x, y, 0.005), kWhite);
        }
    }
    return image;
}

// A wide logo on transparency: an emblem of two overlapping rings and a word of rounded bars, with
// a soft shadow under the emblem.
RGBAImage wideLogo() {
    RGBAImage image = blankImage(800, 240);
    // Black at quarter opacity below the emblem acts as a shadow; at 800 × 240 the image is 0.3
    // tall in width units.
    paint(image, ellipse(0.155, 0.27, 0.1, 0.025), {0, 0, 0, 0.25});
    paint(image, disc(0.12, 0.14, 0.085), {111, 66, 193});
    // The second disc is slightly translucent, so the first shows through where they overlap.
    paint(image, disc(0.19, 0.14, 0.085), {32, 201, 151, 0.85});
    paint(image, disc(0.155, 0.14, 0.035), kWhite);
    // Seven bars 0.05 wide at a 0.085 pitch all end at y 0.22, so they share a baseline; the last
    // ends at 0.33 + 6 × 0.085 + 0.05 = 0.89.
    const double heights[] = {0.16, 0.11, 0.16, 0.08, 0.13, 0.16, 0.11};
    double x = 0.33;
    for (const double height : heights) {
        paint(image, roundedRect(x, 0.22 - height, 0.05, height, 0.022), {52, 58, 64});
        x += 0.085;
    }
    return image;
}

// An illustrated mug on a pale wall: the mug with its handle, a frog's face on it, steam above.
RGBAImage frogMug() {
    RGBAImage image = blankImage(512, 512);
    paint(image, roundedRect(0, 0, 1, 1, 0), {243, 238, 228});
    paint(image, ellipse(0.48, 0.86, 0.32, 0.05), {214, 205, 190});                // shadow
    // The handle ring is painted before the mug, whose right edge at 0.74 covers the ring's left
    // part, so only the loop to the right shows.
    paint(image, ring(0.76, 0.55, 0.12, 0.06), {232, 232, 236});                   // handle
    paint(image, roundedRect(0.18, 0.3, 0.56, 0.56, 0.08), {250, 250, 252});        // mug
    paint(image, roundedRect(0.18, 0.3, 0.56, 0.05, 0.025), {220, 220, 226});       // rim
    paint(image, ellipse(0.46, 0.6, 0.2, 0.15), {110, 186, 72});                    // frog head
    // For each eye: a green socket, then white, then a dark pupil nudged right and down.
    for (const double cx : {0.36, 0.56}) {
        paint(image, disc(cx, 0.47, 0.065), {110, 186, 72});
        paint(image, disc(cx, 0.47, 0.045), kWhite);
        paint(image, disc(cx + 0.01, 0.475, 0.022), {25, 25, 25});
    }
    paint(image, arcStroke(0.46, 0.58, 0.1, 0.2 * kPi, 0.8 * kPi, 0.018), {40, 90, 30});   // smile
    paint(image, ellipse(0.33, 0.64, 0.03, 0.018), {238, 130, 150});               // cheeks
    paint(image, ellipse(0.59, 0.64, 0.03, 0.018), {238, 130, 150});
    for (const double x : {0.36, 0.46, 0.56}) {                                    // steam
        // Each wisp is the right half of one circle (from −π/2, up, to π/2, down) and, above it,
        // the lower-left quarter of another circle offset 0.04 sideways.
        paint(image, arcStroke(x - 0.02, 0.2, 0.04, -0.5 * kPi, 0.5 * kPi, 0.014), {200, 195, 185});
        paint(image, arcStroke(x + 0.02, 0.12, 0.04, 0.5 * kPi, kPi, 0.014), {200, 195, 185});
    }
    return image;
}

}  // namespace

// The order and file names are fixed; the sample tool writes each image under its name.
std::vector<StudioSample> drawStudioSamples() {
    std::vector<StudioSample> samples;
    samples.push_back({"sample_badge.png", badge()});
    samples.push_back({"flowchart.png", flowchart()});
    samples.push_back({"line_chart.png", lineChart()});
    samples.push_back({"wide_logo_alpha.png", wideLogo()});
    samples.push_back({"frog_mug.png", frogMug()});
    return samples;
}

}  // namespace qv::samples
