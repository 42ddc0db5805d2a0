/*
 * Draws the face by painting shapes back to front on a transparent square, each later shape
 * covering the earlier ones. A darker disc comes first, and its edge shows as a rim around the
 * slightly smaller face; the cheeks, eyes, highlights and mouth follow. Coordinates are fractions
 * of the side, so every size gives the same picture.
 */
#include "samples/emoji_drawing.h"

#include <numbers>

#include "samples/shape_painting.h"

namespace qv::samples {

RGBAImage drawSmilingFace(std::int64_t size) {
    RGBAImage image = blankImage(size, size);
    constexpr double pi = std::numbers::pi;
    paint(image, disc(0.5, 0.5, 0.47), {222, 140, 20});              // rim
    paint(image, disc(0.5, 0.5, 0.44), {255, 204, 51});              // face
    paint(image, ellipse(0.22, 0.62, 0.08, 0.05), {255, 138, 128});  // cheeks
    paint(image, ellipse(0.78, 0.62, 0.08, 0.05), {255, 138, 128});
    paint(image, ellipse(0.35, 0.38, 0.055, 0.09), {74, 46, 26});  // eyes
    paint(image, ellipse(0.65, 0.38, 0.055, 0.09), {74, 46, 26});
    paint(image, disc(0.365, 0.345, 0.02), {255, 255, 255});  // highlights
    paint(image, disc(0.665, 0.345, 0.02), {255, 255, 255});
    // With y pointing down, angles from 0.18π to 0.82π sweep the lower part of the circle, so the
    // arc turns up at both ends into a smile.
    paint(image, arcStroke(0.5, 0.5, 0.26, 0.18 * pi, 0.82 * pi, 0.055), {74, 46, 26});  // smile
    return image;
}

}  // namespace qv::samples
